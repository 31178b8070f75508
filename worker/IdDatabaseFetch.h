#pragma once
// One attempt at the disc and player ID database, run on a thread of its own
// so that a slow or hostile server holds up neither drive scanning nor board
// discovery. The worker starts one, polls Finished(), and then either takes
// the result or gives up on it: destroying a fetch cancels its transfer and
// joins its thread, which the download notices within one wait slice.
//
// Memory is bounded by the size limit below, whatever the server sends: a
// file is refused as soon as it would pass the limit, and the first file's
// text is let go once its names are read.
//
// Threading: construct, poll, take and destroy on one thread (the worker's).
// The fetch thread touches only this object, and nothing but finished_ once
// it has set it. Errors: none thrown; every failure is a line of the result's
// log, and a failed attempt carries no names.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "vek/threads/vek_thread.h"

class IdDatabaseFetch {
public:
    using IdNames = std::map<uint32_t, std::string>;

    struct Result {
        // True only when both files arrived and read as name lists.
        bool loaded = false;
        IdNames discNames;
        IdNames playerNames;
        // What went wrong, for the error log; empty when loaded.
        std::vector<std::string> log;
    };

    // Each file holds one short name per disc or player: a real database is
    // a few hundred kilobytes at most. Parsing costs about 400 bytes of
    // memory per name, so this bound also keeps the worst file the server
    // could send to a little over 100 MB while it is read.
    static constexpr uint32_t kMaxFileBytes = 4u << 20;
    static const char kTooLarge[];

    // Starts the thread at once. The URLs are http:// URLs of the two files.
    IdDatabaseFetch(const std::string& discUrl, const std::string& playerUrl);
    ~IdDatabaseFetch();
    IdDatabaseFetch(const IdDatabaseFetch&) = delete;
    IdDatabaseFetch& operator=(const IdDatabaseFetch&) = delete;

    bool Finished() const { return finished_.load(); }
    // Only once Finished() is true; moves the result out.
    Result TakeResult();

private:
    static void* Entry(void* fetch);
    void Run();

    const std::string discUrl_;
    const std::string playerUrl_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> finished_{false};
    Result result_;
    vek_thread_handle thread_ = nullptr;
    bool started_ = false;
};
