#pragma once
// korvid boards: the boards that announce themselves on the network, heard
// for a few seconds, or with --watch reported as they come and go until
// interrupted.
#include <cstdint>

#include "cli/CommandContext.h"
#include "contracts/IWorker.h"

class DeviceSession;

class BoardsCommand {
public:
    static constexpr uint32_t kDefaultSeconds = 3;

    static int Run(CommandContext& context);

private:
    static uint32_t Seconds(const CommandLine& line);
    static int Listen(CommandContext& context, DeviceSession& session, uint32_t seconds);
    static int Watch(CommandContext& context, DeviceSession& session);
    static void Event(CommandContext& context, const char* event, const std::string& address);
};
