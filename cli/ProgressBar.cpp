/*
 * Update and UpdateFraction bring progress to a count in done_, Draw decides whether a line is
 * due, and Format makes its text. With total_ at 0 the bar shows the label and dots or, once a
 * fraction is given, a percentage counted in kFractionUnits without a speed. Finish draws the last
 * state and stops later updates.
 */
#include "cli/ProgressBar.h"

#include <cstdio>

#include "vek/threads/VekTimerUtil.h"

namespace {

constexpr uint32_t kRedrawMs = 100;
// Speed and time left mean little before this much time has passed.
constexpr uint32_t kSettleMs = 500;
// A fraction is shown as this many units of done.
constexpr uint64_t kFractionUnits = 10000;

std::string Speed(double bytesPerSecond) {
    const char* units[] = {"B/s", "kB/s", "MB/s", "GB/s"};
    int unit = 0;
    while (bytesPerSecond >= 1000.0 && unit < 3) {
        bytesPerSecond /= 1000.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", bytesPerSecond, units[unit]);
    return text;
}

std::string Duration(uint64_t seconds) {
    char text[32];
    if (seconds >= 3600) {
        std::snprintf(text, sizeof text, "%u:%02u:%02u", static_cast<unsigned>(seconds / 3600),
                      static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    } else {
        std::snprintf(text, sizeof text, "%u:%02u", static_cast<unsigned>(seconds / 60),
                      static_cast<unsigned>(seconds % 60));
    }
    return text;
}

}  // namespace

// start_ is set through Now(), which reads clock_, so clock_ must stay declared before start_ in
// the class.
ProgressBar::ProgressBar(std::ostream& out, bool terminal, const std::string& label, uint64_t total, Clock clock)
    : out_(out), terminal_(terminal), label_(label), total_(total), clock_(std::move(clock)), start_(Now()) {
    lastDraw_ = start_;
}

ProgressBar::~ProgressBar() { Finish(); }

uint32_t ProgressBar::Now() const { return clock_ ? clock_() : VekTimerUtil::RefreshTimer(); }

void ProgressBar::Update(uint64_t done) {
    if (finished_) return;
    // A count past a known total is held at it, so total - done in Format cannot wrap below zero.
    done_ = total_ > 0 && done > total_ ? total_ : done;
    Draw(done_, false);
}

void ProgressBar::Update(uint64_t done, uint64_t total) {
    // The first non-zero total stays; later ones are ignored.
    if (total_ == 0) total_ = total;
    Update(done);
}

void ProgressBar::UpdateFraction(double fraction) {
    if (fraction < 0) fraction = 0;
    if (fraction > 1) fraction = 1;
    if (total_ == 0) bytes_ = false;
    const uint64_t total = total_ > 0 ? total_ : kFractionUnits;
    Update(static_cast<uint64_t>(fraction * static_cast<double>(total)));
}

void ProgressBar::Finish() {
    if (finished_) return;
    // Draws done_ as it stands, so a bar ended early keeps its last percentage rather than showing
    // 100%.
    Draw(done_, true);
    if (terminal_) out_ << "\n";
    out_.flush();
    finished_ = true;
}

void ProgressBar::Draw(uint64_t done, bool force) {
    const uint32_t now = Now();
    const uint64_t total = total_ > 0 ? total_ : (bytes_ ? 0 : kFractionUnits);
    const std::string line = Format(label_, done, total, now - start_, bytes_);
    if (terminal_) {
        // The unsigned subtraction stays right when the millisecond counter wraps.
        if (!force && drawn_ && now - lastDraw_ < kRedrawMs) return;
        // The line is cleared to its end: a shorter line leaves nothing.
        out_ << "\r" << line << "\x1b[K";
    } else {
        const int tenth = total > 0 ? static_cast<int>(done * 10 / total) : 0;
        // lastTenth_ starts at -1, so the first draw writes a line; 4200 of 10000 is tenth 4, and
        // the next line comes at 5000.
        if (tenth == lastTenth_ && !(force && !drawn_)) return;
        lastTenth_ = tenth;
        out_ << line << "\n";
    }
    out_.flush();
    drawn_ = true;
    lastDraw_ = now;
}

std::string ProgressBar::Format(const std::string& label, uint64_t done, uint64_t total, uint32_t elapsedMs,
                                bool bytes) {
    std::string line = label;
    if (total == 0) return line + "...";
    char percent[16];
    std::snprintf(percent, sizeof percent, "%3u%%", static_cast<unsigned>(done * 100 / total));
    line += "  " + std::string(percent);
    if (elapsedMs < kSettleMs || done == 0) return line;
    // 3000000 of 12000000 bytes after 2000 ms make 1500000 a second: "25%", "1.5 MB/s" and 9000000
    // / 1500000 = 6 seconds, "0:06 left".
    const double perSecond = static_cast<double>(done) * 1000.0 / elapsedMs;
    if (bytes) line += "  " + Speed(perSecond);
    if (done < total) line += "  " + Duration(static_cast<uint64_t>((total - done) / perSecond)) + " left";
    return line;
}
