#pragma once
// A child program with optional pipes on its standard streams. Output is
// gathered on background threads; the caller drains it with the Read calls.
// See VekProcess.h for threading and errors.
#include <cstdint>
#include <string>
#include <vector>

class IVekProcess {
public:
    // arguments[0] is the program's path. True when the child started;
    // otherwise the reason is kept as the object's error text.
    virtual bool Launch(const std::vector<std::wstring>& arguments, bool capture_stdout, bool feed_stdin,
                        bool capture_stderr) = 0;
    virtual bool Launch(const std::vector<std::string>& arguments, bool capture_stdout, bool feed_stdin,
                        bool capture_stderr) = 0;
    // 0: no child running (or the wait failed); 1: the child has ended, its
    // exit code stored when exit_code is not null; 2: still running after
    // timeout_ms (VEK_WAIT_INFINITE waits without limit).
    virtual int Wait(uint32_t* exit_code, uint32_t timeout_ms) = 0;
    // graceful true does nothing and returns false; false ends the child at
    // once and returns whether that worked.
    virtual bool RequestShutdown(bool graceful) = 0;
    // Everything gathered since the last call. With final true, all that is
    // left once the output has ended; throws while the child is running.
    virtual std::string ReadStdOutEx(bool final) = 0;
    virtual std::string ReadStdErrEx(bool final) = 0;
    // Writes all bytes to the child's input; throws on failure.
    virtual void WriteStdInEx(const void* data, uint32_t length) = 0;
    // Closes the child's input and stops the readers after their current read;
    // each reader then closes its end of the pipe, so a child still writing
    // output that nobody reads fails its write and can end.
    virtual void CloseStdIOThreads() = 0;
    virtual void DeleteInstance() = 0;

protected:
    ~IVekProcess() = default;
};
