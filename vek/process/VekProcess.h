#pragma once
// Launches a child program, optionally with its standard output and error
// gathered by one reader thread each and its standard input fed by the
// caller.
//
// Threading: one caller thread drives the object; the reader threads only
// append to the output texts. The object's lock guards the two texts and the
// error text; the flags are atomics polled by the other side. A reader whose
// text holds more than 10 MiB waits (250 ms polls) until the caller drains it.
//
// Errors: Launch reports by its result and keeps the reason (GetError).
// ReadStdOutEx/ReadStdErrEx with final true while the child runs, and
// WriteStdInEx, throw std::runtime_error with fixed texts:
//   "ReadStdOut with bFinal true was called while process was still running."
//   "ReadStdErr with bFinal true was called while process was still running."
//   "Process isn't running."  "StdIn pipe is closed."  "WriteFile got error <n>"
//
// Releasing the object stops its readers but not the child: a program
// started without pipes goes on after the object and its parent are gone.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "vek/process/IVekProcess.h"
#include "vek/base/VekDeleter.h"
#include "vek/threads/VekThreadMutex.h"
#include "vek/process/vek_process.h"
#include "vek/threads/vek_thread.h"

class VekProcess : public IVekProcess, public VekDeleter {
public:
    // Answers an empty pointer only when the object's lock cannot be made.
    static std::shared_ptr<IVekProcess> GetInstance();

    bool Launch(const std::vector<std::wstring>& arguments, bool capture_stdout, bool feed_stdin,
                bool capture_stderr) override;
    bool Launch(const std::vector<std::string>& arguments, bool capture_stdout, bool feed_stdin,
                bool capture_stderr) override;
    int Wait(uint32_t* exit_code, uint32_t timeout_ms) override;
    bool RequestShutdown(bool graceful) override;
    std::string ReadStdOutEx(bool final) override;
    std::string ReadStdErrEx(bool final) override;
    void WriteStdInEx(const void* data, uint32_t length) override;
    void CloseStdIOThreads() override;
    void DeleteInstance() override;

    // Ends the child at once without marking it ended; Wait then sees it end.
    bool Kill();
    // Closes the input, stops and joins the readers, closes the output pipes.
    void Shutdown();
    void SetError(const std::string& text);
    std::string GetError();

    static std::string escape_arg(const std::string& argument) { return ::escape_arg(argument); }
    static std::wstring escape_arg(const std::wstring& argument) { return ::escape_arg(argument); }
    static std::vector<std::string> unescape_cmdline(const std::string& text) { return ::unescape_cmdline(text); }
    static std::vector<std::wstring> unescape_cmdline(const std::wstring& text) { return ::unescape_cmdline(text); }

private:
    // One captured output stream and the thread that drains its pipe.
    struct Reader {
        const char* name = "";  // "StdOut" or "StdErr", for messages
        std::atomic<bool> begun{false};
        bool exists = false;
        vek_thread_handle thread = nullptr;
        vek_pipe pipe = nullptr;  // read end, ours
        std::string text;         // guarded by lock_
        VekProcess* owner = nullptr;
    };

    VekProcess() = default;
    ~VekProcess() override;

    bool StartPipe(vek_pipe* ours, vek_pipe* theirs, bool ours_is_read, const char* stream);
    bool StartReader(Reader& reader);
    void JoinReader(Reader& reader);
    std::string TakeText(Reader& reader);
    std::string ReadEx(Reader& reader, bool final, const char* running_message);
    void ReleaseChild();
    static void* ReaderEntry(void* argument);
    void ReaderLoop(Reader& reader);

    std::shared_ptr<VekThreadMutex> lockOwner_;
    VekThreadMutex* lock_ = nullptr;
    std::atomic<bool> running_{false};
    std::atomic<bool> streamsActive_{false};
    std::atomic<bool> started_{false};
    std::string error_;
    Reader stdout_;
    Reader stderr_;
    vek_process_handle child_ = nullptr;
    vek_pipe stdinWrite_ = nullptr;
};
