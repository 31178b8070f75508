#pragma once
// Progress of a download, a verification or an install, on standard error.
// On a terminal one line redrawn in place, at most ten times a second:
//   "Downloading board software   42%   1.5 MB/s   0:12 left"
// Elsewhere (a file, a pipe, a log) plain lines, one per tenth of the way,
// so that a log holds a few lines rather than thousands of redraws.
//
// Threading: one thread. Errors: nothing throws apart from std::bad_alloc.
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

class ProgressBar {
public:
    // The clock answers milliseconds; empty means the program's clock.
    using Clock = std::function<uint32_t()>;

    ProgressBar(std::ostream& out, bool terminal, const std::string& label, uint64_t total, Clock clock = Clock());
    ~ProgressBar();
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    // done of total (in bytes, or any unit when total is not in bytes).
    void Update(uint64_t done);
    // The same for a bar whose total was not known when it was made.
    void Update(uint64_t done, uint64_t total);
    // The same as a fraction from 0 to 1.
    void UpdateFraction(double fraction);
    // Ends the line; called by the destructor if not before.
    void Finish();

    // One line of the bar: label, percentage, and once elapsedMs is long
    // enough to say, the speed and the time left. bytes: speed in bytes.
    static std::string Format(const std::string& label, uint64_t done, uint64_t total, uint32_t elapsedMs, bool bytes);

private:
    uint32_t Now() const;
    void Draw(uint64_t done, bool force);

    std::ostream& out_;
    const bool terminal_;
    const std::string label_;
    uint64_t total_;
    const Clock clock_;
    const uint32_t start_;
    uint32_t lastDraw_ = 0;
    int lastTenth_ = -1;
    uint64_t done_ = 0;
    bool drawn_ = false;
    bool finished_ = false;
    bool bytes_ = true;
};
