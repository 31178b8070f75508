/*
 * Lists the Korvid boards heard on the network, either once after a listening period or
 * continuously as boards come and go. Run checks the options, opens a DeviceSession and waits for
 * its first pass, then hands that session to Listen or Watch. Both read the board map from the
 * session's worker and print its keys, the addresses, as plain text or JSON. Session errors are
 * reported after either mode returns, whatever its status.
 */
#include "cli/BoardsCommand.h"

#include "cli/DeviceSession.h"
#include "cli/UsageError.h"
#include "vek/process/vek_console.h"
#include "vek/text/numstr.h"
#include "vek/threads/VekTimerUtil.h"

namespace {

constexpr uint32_t kPollMs = 50;
// A day: beyond that, --watch is what the user wants.
constexpr uint32_t kMaxSeconds = 86400;

}  // namespace

int BoardsCommand::Run(CommandContext& context) {
    // Parsed before the session opens, so a bad value throws without starting one, even when
    // --watch will ignore the number.
    const uint32_t seconds = Seconds(context.line);
    DeviceSession session(context.line.Development());
    if (!session.WaitForFirstPass()) return EXIT_STATUS_FAILED;
    const int status = context.line.Has("--watch") ? Watch(context, session) : Listen(context, session, seconds);
    session.ReportErrors(context.out);
    return status;
}

uint32_t BoardsCommand::Seconds(const CommandLine& line) {
    const std::string text = line.Value("--seconds", std::to_string(kDefaultSeconds));
    // Five characters are enough for 86400 and keep std::stoul from overflowing; 99999 gets
    // through here but fails the range check below. Empty, signed or non-digit text becomes 0 and
    // is refused with it.
    bool digits = !text.empty() && text.size() <= 5;
    for (char c : text) digits = digits && c >= '0' && c <= '9';
    const unsigned long value = digits ? std::stoul(text) : 0;
    if (value == 0 || value > kMaxSeconds) throw UsageError("--seconds takes a whole number from 1 to 86400.");
    return static_cast<uint32_t>(value);
}

int BoardsCommand::Listen(CommandContext& context, DeviceSession& session, uint32_t seconds) {
    const uint32_t start = VekTimerUtil::RefreshTimer();
    // At the maximum, 86400 * 1000 = 86400000 still fits in 32 bits. An interrupt here fails
    // without printing a list, unlike in Watch.
    while (VekTimerUtil::GetElapsedMs(start) < seconds * 1000) {
        if (vek_console_interrupted()) return EXIT_STATUS_FAILED;
        VekTimerUtil::MakeDelay(kPollMs);
    }
    // A pass after the time is up, so that a board heard at the last moment
    // is in the list.
    if (!session.WaitForNextPass()) return EXIT_STATUS_FAILED;
    const BoardAddressMap boards = session.GetWorker()->EnumerateKorvidIpAddresses();
    if (context.line.Json()) {
        Json::Array list = Json::NewArray();
        for (const auto& board : boards) {
            Json::Object item = Json::NewObject();
            Json::Add(item, "address", Json::Text(board.first));
            Json::Append(list, item);
        }
        Json::Object root = Json::NewObject();
        Json::Add(root, "boards", list);
        context.out.JsonDocument(root);
    } else if (boards.empty()) {
        context.out.Message("No Korvid board heard.");
    } else {
        for (const auto& board : boards) context.out.ResultLine(board.first);
    }
    return EXIT_STATUS_OK;
}

// Until interrupted, which is how a watch ends: success.
int BoardsCommand::Watch(CommandContext& context, DeviceSession& session) {
    // Addresses already reported. It starts empty, so the first round announces each board present
    // as found.
    BoardAddressMap shown;
    while (!vek_console_interrupted()) {
        const BoardAddressMap boards = session.GetWorker()->EnumerateKorvidIpAddresses();
        for (const auto& board : boards) {
            if (!shown.count(board.first)) Event(context, "found", board.first);
        }
        // Only keys are compared, so a changed map value under the same address raises no event.
        for (const auto& board : shown) {
            if (!boards.count(board.first)) Event(context, "gone", board.first);
        }
        shown = boards;
        VekTimerUtil::MakeDelay(kPollMs);
    }
    return EXIT_STATUS_OK;
}

void BoardsCommand::Event(CommandContext& context, const char* event, const std::string& address) {
    if (!context.line.Json()) {
        context.out.ResultLine(std::string(event) + " " + address);
        return;
    }
    Json::Object item = Json::NewObject();
    Json::Add(item, "event", Json::Text(std::string(event)));
    Json::Add(item, "address", Json::Text(address));
    context.out.JsonLine(item);
}
