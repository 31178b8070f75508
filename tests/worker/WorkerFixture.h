#pragma once
// A running worker whose candidate drive roots are folders under a temporary
// directory (KORVID_DRIVE_ROOTS), with real policy and file services.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/RealFileUtil.h"
#include "policy/PolicyFactory.h"
#include "support/EnvGuard.h"
#include "support/TempDir.h"
#include "vek/threads/VekTimerUtil.h"
#include "vek/text/vekm_utf8.h"
#include "worker/Worker.h"

namespace korvid_test {

// Generous: a scanning pass runs every 2 seconds on a machine that may be
// busy with other builds.
constexpr uint32_t kWaitMs = 15000;

// A board network nobody announces on: a free broadcast port of its own, so
// that tests running side by side never meet on port 2023.
inline BoardNetwork QuietBoardNetwork() {
    BoardNetwork network;
    network.broadcastPort = 0;
    return network;
}

inline bool WaitFor(const std::function<bool()>& condition, uint32_t timeoutMs = kWaitMs) {
    const uint32_t start = VekTimerUtil::RefreshTimer();
    while (!condition()) {
        if (VekTimerUtil::GetElapsedMs(start) > timeoutMs) return false;
        VekTimerUtil::MakeDelay(2);
    }
    return true;
}

class WorkerFixture : public ::testing::Test {
protected:
    // Folder names under the temporary directory, in KORVID_DRIVE_ROOTS order.
    void StartWorker(const std::vector<std::string>& candidates,
                     const BoardNetwork& boardNetwork = QuietBoardNetwork()) {
        std::string list;
        for (const std::string& name : candidates) list += (list.empty() ? "" : ":") + dir.file(name);
        env = std::make_unique<EnvGuard>("KORVID_DRIVE_ROOTS", list);
        worker = Worker::GetInstance(nullptr, &fileUtil, policyFactory.get(), nullptr, boardNetwork);
    }

    // Makes name a Korvid drive: the korvid and disc folders in its root.
    void MakeDrive(const std::string& name) const {
        dir.mkdir(name + "/korvid");
        dir.mkdir(name + "/disc");
    }

    std::wstring Root(const std::string& name) const { return vekm::FromUTF8ExW(dir.file(name) + "/"); }

    // The drives under the temporary directory only: a machine may have
    // removable media of its own mounted.
    DriveInfoMap Drives() const {
        DriveInfoMap ours;
        for (auto& drive : worker->EnumerateKorvidDriveInfo()) {
            if (IsOurs(drive.first)) ours.insert(drive);
        }
        return ours;
    }
    DriveRootSet Roots() const {
        DriveRootSet ours;
        for (const std::wstring& root : worker->EnumerateKorvidDriveRootPaths()) {
            if (IsOurs(root)) ours.insert(root);
        }
        return ours;
    }
    bool HasDrive(const std::string& name) const { return Drives().count(Root(name)) == 1; }
    DriveInfo WaitForDrive(const std::string& name) {
        EXPECT_TRUE(WaitFor([&] { return HasDrive(name); })) << name << " never appeared";
        return Drives()[Root(name)];
    }

    // Every message logged so far, kept across calls.
    const std::vector<std::string>& Log() {
        for (std::string& line : worker->GetErrorLog()) log.push_back(std::move(line));
        return log;
    }
    size_t CountLog(const std::string& message) {
        size_t n = 0;
        for (const std::string& line : Log()) n += line == message;
        return n;
    }
    bool WaitForLog(const std::string& message, size_t times = 1) {
        return WaitFor([&] { return CountLog(message) >= times; });
    }

    TempDir dir;
    RealFileUtil fileUtil;
    std::shared_ptr<IPolicyFactory> policyFactory = PolicyFactory::GetInstance();
    std::unique_ptr<EnvGuard> env;
    // Declared last: the worker stops before the services it uses go away.
    std::shared_ptr<IWorker> worker;
    std::vector<std::string> log;

private:
    bool IsOurs(const std::wstring& root) const {
        const std::wstring prefix = vekm::FromUTF8ExW(dir.path() + "/");
        return root.compare(0, prefix.size(), prefix) == 0;
    }
};

}  // namespace korvid_test
