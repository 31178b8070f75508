#include "vek/process/VekProcess.h"

#include <stdexcept>

#include "vek/threads/VekTimerUtil.h"
#include "vek/text/vekm.h"

namespace {

constexpr uint32_t kReadBlock = 16384;
constexpr size_t kTextLimit = 10485760;
constexpr uint32_t kBackPressureMs = 250;
// How long a reader waits for bytes before it looks at the flags again, so
// that CloseStdIOThreads stops it even while the child stays silent.
constexpr uint32_t kReadPollMs = 50;
// A killed child is normally gone within milliseconds; reaping it here keeps
// no zombie behind once nobody will Wait for it any more.
constexpr uint32_t kReapAfterKillMs = 2000;

}  // namespace

std::shared_ptr<IVekProcess> VekProcess::GetInstance() {
    auto lock = VekThreadMutex::GetInstance();
    if (!lock || !lock->IsInitialised()) return {};
    auto* p = new VekProcess();
    p->lockOwner_ = lock;
    p->lock_ = lock.get();
    p->stdout_.name = "StdOut";
    p->stdout_.owner = p;
    p->stderr_.name = "StdErr";
    p->stderr_.owner = p;
    return std::shared_ptr<IVekProcess>(p, VekDeleter::deleter());
}

void VekProcess::DeleteInstance() { delete this; }

VekProcess::~VekProcess() {
    Shutdown();
    ReleaseChild();
}

void VekProcess::SetError(const std::string& text) {
    lock_->Lock();
    error_ = text;
    lock_->Unlock();
}

std::string VekProcess::GetError() {
    lock_->Lock();
    std::string copy = error_;
    lock_->Unlock();
    return copy;
}

bool VekProcess::Launch(const std::vector<std::wstring>& arguments, bool capture_stdout, bool feed_stdin,
                        bool capture_stderr) {
    std::vector<std::string> narrow;
    narrow.reserve(arguments.size());
    for (const auto& a : arguments) narrow.push_back(vekm::str_conv(a));
    return Launch(narrow, capture_stdout, feed_stdin, capture_stderr);
}

bool VekProcess::StartPipe(vek_pipe* ours, vek_pipe* theirs, bool ours_is_read, const char* stream) {
    int error = 0;
    bool ok = ours_is_read ? vek_pipe_create(ours, theirs, &error) : vek_pipe_create(theirs, ours, &error);
    if (!ok) SetError(std::string("CreatePipe failed for ") + stream);
    return ok;
}

bool VekProcess::Launch(const std::vector<std::string>& arguments, bool capture_stdout, bool feed_stdin,
                        bool capture_stderr) {
    Shutdown();
    ReleaseChild();
    started_ = false;

    vek_pipe childOut = nullptr, childErr = nullptr, childIn = nullptr;
    auto closeChildEnds = [&] {
        vek_pipe_close(childOut);
        vek_pipe_close(childErr);
        vek_pipe_close(childIn);
    };
    bool pipesOk = (!capture_stdout || StartPipe(&stdout_.pipe, &childOut, true, "stdout")) &&
                   (!capture_stderr || StartPipe(&stderr_.pipe, &childErr, true, "stderr")) &&
                   (!feed_stdin || StartPipe(&stdinWrite_, &childIn, false, "stdin"));
    if (!pipesOk) {
        closeChildEnds();
        Shutdown();
        return false;
    }

    int error = 0;
    bool created = vek_child_start(arguments, childIn, childOut, childErr, &child_, &error);
    closeChildEnds();
    if (!created) {
        SetError("CreateProcess failed with code: " + std::to_string(error));
        Shutdown();
        return false;
    }

    running_ = true;
    streamsActive_ = true;
    if (stdout_.pipe) StartReader(stdout_);
    if (stderr_.pipe) StartReader(stderr_);
    started_ = true;
    return true;
}

bool VekProcess::StartReader(Reader& reader) {
    reader.begun = false;
    if (!vek_create_thread(&reader.thread, &VekProcess::ReaderEntry, &reader)) {
        SetError(std::string("CreateThread failed for ") + reader.name);
        return false;
    }
    reader.exists = true;
    while (!reader.begun) VekTimerUtil::MakeDelay(1);
    return true;
}

void* VekProcess::ReaderEntry(void* argument) {
    auto* reader = static_cast<Reader*>(argument);
    reader->owner->ReaderLoop(*reader);
    return nullptr;
}

void VekProcess::ReaderLoop(Reader& reader) {
    reader.begun = true;
    while (!started_) VekTimerUtil::MakeDelay(1);
    std::vector<char> block(kReadBlock);
    while (streamsActive_) {
        uint32_t got = 0;
        int error = 0;
        int status = vek_pipe_read(reader.pipe, block.data(), kReadBlock, &got, kReadPollMs, &error);
        if (status == 2) continue;
        if (status == 3) break;
        if (status == 1) {
            if (running_) SetError(std::string(reader.name) + "Thread ReadFile got error " + std::to_string(error));
            break;
        }
        lock_->Lock();
        reader.text.append(block.data(), got);
        // The caller is expected to drain the text; until then the child
        // waits in its writes rather than the text growing without bound.
        while (reader.text.size() > kTextLimit && streamsActive_) {
            lock_->Unlock();
            VekTimerUtil::MakeDelay(kBackPressureMs);
            lock_->Lock();
        }
        lock_->Unlock();
    }
    // Our end of the pipe goes with the reader: a child still writing to a
    // pipe that nobody will read any more then fails its write and can end,
    // rather than wait for ever once the pipe is full.
    vek_pipe_close(reader.pipe);
    reader.pipe = nullptr;
    reader.begun = false;
}

void VekProcess::JoinReader(Reader& reader) {
    if (!reader.exists) return;
    if (vek_wait_thread(reader.thread)) {
        reader.exists = false;
        reader.thread = nullptr;
    }
}

std::string VekProcess::TakeText(Reader& reader) {
    lock_->Lock();
    std::string out;
    out.swap(reader.text);
    lock_->Unlock();
    return out;
}

std::string VekProcess::ReadEx(Reader& reader, bool final, const char* running_message) {
    if (!final) return TakeText(reader);
    if (running_) throw std::runtime_error(running_message);
    // A reader parked on a full text only reaches the end of the output once
    // the text is drained, so drain while waiting for it rather than join
    // first.
    std::string out;
    while (reader.exists && reader.begun) {
        out += TakeText(reader);
        VekTimerUtil::MakeDelay(1);
    }
    JoinReader(reader);
    out += TakeText(reader);
    return out;
}

std::string VekProcess::ReadStdOutEx(bool final) {
    return ReadEx(stdout_, final, "ReadStdOut with bFinal true was called while process was still running.");
}

std::string VekProcess::ReadStdErrEx(bool final) {
    return ReadEx(stderr_, final, "ReadStdErr with bFinal true was called while process was still running.");
}

void VekProcess::WriteStdInEx(const void* data, uint32_t length) {
    if (!running_) throw std::runtime_error("Process isn't running.");
    if (!stdinWrite_) throw std::runtime_error("StdIn pipe is closed.");
    int error = 0;
    if (vek_pipe_write(stdinWrite_, data, length, &error)) return;
    vek_pipe_close(stdinWrite_);
    stdinWrite_ = nullptr;
    if (running_) throw std::runtime_error("WriteFile got error " + std::to_string(error));
}

void VekProcess::CloseStdIOThreads() {
    streamsActive_ = false;
    vek_pipe_close(stdinWrite_);
    stdinWrite_ = nullptr;
}

int VekProcess::Wait(uint32_t* exit_code, uint32_t timeout_ms) {
    if (!running_ || !child_) return 0;
    int r = vek_child_wait(child_, exit_code, timeout_ms);
    if (r == 1) {
        ReleaseChild();
        running_ = false;
    }
    return r;
}

bool VekProcess::Kill() { return vek_child_terminate(child_); }

bool VekProcess::RequestShutdown(bool graceful) {
    if (graceful) return false;
    bool ok = Kill();
    running_ = false;
    if (ok) vek_child_wait(child_, nullptr, kReapAfterKillMs);
    return ok;
}

void VekProcess::Shutdown() {
    CloseStdIOThreads();
    JoinReader(stdout_);
    JoinReader(stderr_);
    vek_pipe_close(stdout_.pipe);
    stdout_.pipe = nullptr;
    vek_pipe_close(stderr_.pipe);
    stderr_.pipe = nullptr;
}

void VekProcess::ReleaseChild() {
    vek_child_release(child_);
    child_ = nullptr;
}
