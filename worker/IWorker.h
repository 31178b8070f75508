#pragma once
// The device worker as the window, the selection facade and the updater see
// it. Every operation may be called from the window thread; each takes the
// worker's mutex for its whole body and hands out copies, never references
// into the worker's state. Nothing here touches a file or the network.
#include <list>
#include <string>

class IWorker {
public:
    virtual bool DiscAndPlayerIDsSuccessfullyLoaded() = 0;
    // Appends one message to the error log.
    virtual void LogError(const std::string& message) = 0;
    // Every message logged since the previous call, oldest first; the log is
    // emptied in the same locked step.
    virtual std::list<std::string> GetErrorLog() = 0;

    virtual ~IWorker() = default;
};
