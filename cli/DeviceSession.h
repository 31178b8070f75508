#pragma once
// The services of the window program without the window: settings, files,
// policies, unzip and the worker with its one thread, created in the window
// program's order and released in the reverse order. The worker finds the
// drives, reads their images and policies, fetches the control file and the
// disc database, and hears the boards, exactly as it does for the window.
//
// Threading: the calling thread; the worker runs its own.
// Errors: the constructor throws the services' runtime errors ("Could not
// create Korvid cache folder"); FindDrive and FindImage throw
// std::runtime_error with the message the user sees.
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "contracts/DriveInfo.h"
#include "contracts/IWorker.h"

class IConfig;
class IFileUtil;
class IPolicyFactory;
class IUnzipFactory;
class IPlatform;
class Output;
class Worker;

class DeviceSession {
public:
    // How long the worker may wait for the disc database before it names
    // the images without it.
    static constexpr uint32_t kDiscDatabaseLimitMs = 10000;

    explicit DeviceSession(bool development);
    ~DeviceSession();
    DeviceSession(const DeviceSession&) = delete;
    DeviceSession& operator=(const DeviceSession&) = delete;

    // Waits until the worker has ended its start-up (control file, disc
    // database) and completed one pass of drive and board discovery. False
    // when the user interrupted.
    bool WaitForFirstPass();
    // Waits for the next pass; false when interrupted.
    bool WaitForNextPass();

    // The drive whose root is path (with or without its final separator).
    // Throws "No Korvid drive at <path>".
    DriveInfo FindDrive(const std::string& path);
    // Throws "No disc image <name> on the Korvid drive at <root>".
    static const DiscInfo& FindImage(const DriveInfo& drive, const std::string& name);

    // Writes the worker's error log, as the window's error drawer shows it,
    // one message a line, and empties it.
    void ReportErrors(Output& out);

    IWorker* GetWorker() { return worker_.get(); }
    IConfig* GetConfig() { return config_.get(); }
    IFileUtil* GetFileUtil() { return fileUtil_.get(); }
    IUnzipFactory* GetUnzipFactory() { return unzipFactory_.get(); }
    IPlatform* GetPlatform() { return platform_.get(); }

private:
    bool WaitForPass(uint32_t count);

    std::shared_ptr<IConfig> config_;
    std::shared_ptr<IPolicyFactory> policyFactory_;
    std::shared_ptr<IFileUtil> fileUtil_;
    std::shared_ptr<IUnzipFactory> unzipFactory_;
    std::shared_ptr<IPlatform> platform_;
    std::shared_ptr<IWorker> worker_;
    Worker* concreteWorker_ = nullptr;
};
