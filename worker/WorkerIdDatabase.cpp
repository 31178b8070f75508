// The disc and player ID database: the first attempt at start-up, retries
// while it has not arrived, and the names of drives scanned without it.
#include <algorithm>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "vek/threads/VekThreadMutexSafe.h"
#include "vek/threads/VekTimerUtil.h"
#include "worker/IdDatabaseFetch.h"
#include "worker/ServerAddress.h"
#include "worker/Worker.h"

namespace {

const char kDiscIdsPath[] = "/ldimage/discids.php";
const char kPlayerIdsPath[] = "/ldimage/playerids.php";

}  // namespace

void Worker::DownloadDiscAndPlayerIDs() {
    try {
        const ServerAddress server = ServerAddress::DiscDatabaseServer();
        discUrl_ = server.Url(kDiscIdsPath);
        playerUrl_ = server.Url(kPlayerIdsPath);
    } catch (const std::exception& e) {
        // The setting does not change while the program runs: no retry.
        LogError(e.what());
        idFirstAttemptOver_ = true;
        return;
    }
    // Not waited for: drives are scanned meanwhile and named when the names
    // arrive (RenameScannedImages).
    StartIdDatabaseAttempt();
}

void Worker::IdDatabaseThink() {
    if (idNamesLoaded_ || discUrl_.empty()) return;
    if (idFetch_) {
        if (FinishIdDatabaseAttempt()) idFirstAttemptOver_ = true;
        return;
    }
    if (driveAdded_ || VekTimerUtil::GetElapsedMs(idFailedAt_) >= idRetryDelayMs_) {
        StartIdDatabaseAttempt();
    }
}

void Worker::StartIdDatabaseAttempt() {
    driveAdded_ = false;
    idAttemptStart_ = VekTimerUtil::RefreshTimer();
    idFetch_ = std::make_unique<IdDatabaseFetch>(discUrl_, playerUrl_);
}

bool Worker::FinishIdDatabaseAttempt() {
    if (!idFetch_) return true;
    std::vector<std::string> failure;
    if (idFetch_->Finished()) {
        IdDatabaseFetch::Result result = idFetch_->TakeResult();
        idFetch_.reset();
        if (result.loaded) {
            {
                auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
                discNames_.swap(result.discNames);
                playerNames_.swap(result.playerNames);
            }
            idNamesLoaded_ = true;
            idLastFailure_.clear();
            RenameScannedImages();
            return true;
        }
        failure = std::move(result.log);
    } else if (VekTimerUtil::GetElapsedMs(idAttemptStart_) >= timing_.idDatabaseAttemptMs) {
        // Destroying the attempt cancels its download; its own log, a
        // cancelled download, says nothing the line below does not.
        idFetch_.reset();
        failure.push_back("The disc database server did not send the disc and player names within " +
                          std::to_string(timing_.idDatabaseAttemptMs / 1000) +
                          " seconds; they will be fetched again later: " + discUrl_);
    } else {
        return false;
    }
    if (failure != idLastFailure_) {
        for (const std::string& line : failure) LogError(line);
        idLastFailure_ = std::move(failure);
    }
    // Soon after the first failure (a server restarting, a network coming
    // up), then less and less often while it stays down.
    idFailedAt_ = VekTimerUtil::RefreshTimer();
    const uint32_t first = std::min(timing_.idDatabaseFirstRetryMs, timing_.idDatabaseRetryMs);
    idRetryDelayMs_ = idRetryDelayMs_ == 0 ? first : std::min(idRetryDelayMs_ * 2, timing_.idDatabaseRetryMs);
    return true;
}

// Drives scanned before the names arrived are named now, in place: each
// image's ID blob is read again, outside the lock, and only the names of the
// record are replaced, so a policy being edited in the window is untouched.
void Worker::RenameScannedImages() {
    std::map<std::wstring, std::list<std::wstring>> images;
    {
        auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
        for (const auto& drive : drives_) {
            for (const DiscInfo& disc : drive.second.discImages) images[drive.first].push_back(disc.fileName);
        }
    }
    std::map<std::wstring, std::map<std::wstring, DiscInfo>> named;
    for (const auto& drive : images) {
        std::wstring folder = drive.first;
        if (!folder.empty() && folder.back() != L'/' && folder.back() != L'\\') folder += L'/';
        folder += L"disc/";
        for (const std::wstring& file : drive.second) {
            try {
                named[drive.first][file] = ScanDiscImage(folder + file);
            } catch (const std::exception&) {
                // Removed or damaged since its scan: it keeps the names it had.
            }
        }
    }
    auto lock = VekThreadMutexSafe::SafeLockEx(mutex_);
    for (auto& drive : drives_) {
        const auto found = named.find(drive.first);
        if (found == named.end()) continue;
        for (DiscInfo& disc : drive.second.discImages) {
            const auto image = found->second.find(disc.fileName);
            if (image == found->second.end()) continue;
            disc.discName = image->second.discName;
            disc.playerNames = image->second.playerNames;
        }
    }
    ++drivesChangeCount_;
}
