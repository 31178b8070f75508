// Process entry of the command-line program: the console's interrupt is
// caught before any thread starts, so that Ctrl+C reaches the command (which
// stops cleanly) rather than ending the process in the middle of a write.
#include <iostream>
#include <string>
#include <vector>

#include "cli/KorvidProgram.h"
#include "vek/net/vek_net.h"
#include "vek/process/vek_console.h"

int main(int argc, char** argv) {
    vek_console_catch_interrupts();
    std::vector<std::string> arguments(argv + 1, argv + argc);
    net_init();
    const int status = KorvidProgram::Run(arguments, std::cout, std::cerr, vek_console_is_terminal(VEK_CONSOLE_STDERR));
    net_shutdown();
    return status;
}
