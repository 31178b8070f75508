/*
 * Polls the worker for the board's log text and passes it to the results until an interrupt, with
 * a UTC stamp before each line if asked. Text arrives in pieces that need not end with a line, so
 * Run keeps the line state between polls and Stamped updates it.
 */
#include "cli/LogCommand.h"

#include <cstdio>

#include "cli/DeviceSession.h"
#include "vek/process/vek_console.h"
#include "vek/threads/VekTimerUtil.h"
#include "vek/threads/vek_clock.h"

namespace {

constexpr uint32_t kPollMs = 20;
// 1601-01-01 to 1970-01-01 in seconds.
constexpr int64_t kEpochDifference = 11644473600;

// Days since 1970-01-01 to a civil date (Howard Hinnant's algorithm).
void CivilFromDays(int64_t days, int& year, unsigned& month, unsigned& day) {
    // Counts from 1 March of year 0, so that a leap day is the last day of its year. Day 0 becomes
    // 719468: era 4, doe 135080, yoe 369, doy 306 and mp 10, which give day 1, month 1 and year
    // 369 + 1600 + 1 = 1970.
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

int LogCommand::Run(CommandContext& context) {
    const std::string address = context.line.Operands()[0];
    DeviceSession session(context.line.Development());
    if (!session.WaitForFirstPass()) return EXIT_STATUS_OK;
    IWorker* worker = session.GetWorker();
    if (!worker->EnumerateKorvidIpAddresses().count(address)) {
        context.out.Message("Waiting for the board at " + address + " to announce itself.");
    }
    worker->AttachToKorvidDevice(address);
    const bool timestamps = context.line.Has("--timestamps");
    bool atLineStart = true;
    while (!vek_console_interrupted()) {
        const std::string text = worker->GetKorvidDeviceLog();
        if (!text.empty()) {
            // One stamp is taken per poll, so lines that arrive together share it.
            context.out.Result(timestamps ? Stamped(text, Timestamp(vek_utc_filetime()), atLineStart) : text);
        }
        for (const std::string& message : worker->GetErrorLog()) context.out.Message(message);
        VekTimerUtil::MakeDelay(kPollMs);
    }
    return EXIT_STATUS_OK;
}

std::string LogCommand::Timestamp(uint64_t filetime) {
    const int64_t seconds = static_cast<int64_t>(filetime / 10000000) - kEpochDifference;
    // Rounds down for times before 1970: -1 second gives day -1 and 86399 seconds into it,
    // 23:59:59.
    const int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    const int64_t inDay = seconds - days * 86400;
    int year;
    unsigned month;
    unsigned day;
    CivilFromDays(days, year, month, day);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02u:%02u:%02uZ ", year, month, day,
                  static_cast<unsigned>(inDay / 3600), static_cast<unsigned>(inDay / 60 % 60),
                  static_cast<unsigned>(inDay % 60));
    return text;
}

std::string LogCommand::Stamped(const std::string& text, const std::string& stamp, bool& atLineStart) {
    std::string out;
    for (char c : text) {
        // The stamp waits for the next character, so text ending in a line feed leaves no stamp
        // behind; the following piece starts with it.
        if (atLineStart) out += stamp;
        out += c;
        atLineStart = c == '\n';
    }
    return out;
}
