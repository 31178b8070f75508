/*
 * Compares the raw arguments with fixed spellings, before the toolkit runs, and builds the text to
 * print. main calls AsksForInformation first and Rejects second, so a request for help wins over
 * an unknown argument beside it: "--bad --help" prints the help. Both scans stop at a "--" and
 * take the help text from Help().
 */
#include "app/CommandLine.h"

#include <cstring>

#include "app/AppText.h"

bool CommandLine::AsksForInformation(int argc, const char* const* argv, const std::string& versionText,
                                     std::string* text) {
    // Index 0 is the program name; the null test also ends the scan at the null pointer that
    // closes argv.
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) return false;
        if (std::strcmp(arg, "-h") == 0 || std::strcmp(arg, "--help") == 0) {
            *text = Help();
            return true;
        }
        if (std::strcmp(arg, "--version") == 0) {
            *text = "Korvid Manager " + versionText + "\n";
            return true;
        }
    }
    return false;
}

bool CommandLine::Rejects(int argc, const char* const* argv, std::string* text) {
    // An option added to the toolkit's table in MyApp.cpp has to be added here too, or it is
    // refused before the toolkit sees it. Whole arguments are compared, so a combined "-dh" is
    // refused.
    static const char* const known[] = {"-d", "--dev", "-h", "--help", "--version"};
    for (int i = 1; i < argc && argv[i]; ++i) {
        const char* arg = argv[i];
        if (std::strcmp(arg, "--") == 0) return false;
        bool ok = false;
        for (const char* k : known) ok = ok || std::strcmp(arg, k) == 0;
        if (!ok) {
            *text = "Unexpected parameter '" + std::string(arg) + "'\n\n" + Help();
            return true;
        }
    }
    return false;
}

std::string CommandLine::Help() {
    // The first piece becomes a std::string because + cannot join two plain character pointers.
    return std::string(
               "Usage: korvid-manager [-d] [-h] [--version]\n"
               "\n"
               "The desktop companion of the Korvid board: finds Korvid drives, names their\n"
               "disc images, chooses the disc a board loads at start, keeps itself and the\n"
               "board software on the drives up to date, and shows the log of boards on the\n"
               "local network.\n"
               "\n"
               "Options:\n"
               "  -d, --dev      ") +
           app_text::kDevSwitchHelp +
           "\n"
           "  -h, --help     Show this help and exit.\n"
           "      --version  Show the version and exit.\n"
           "\n"
           "Environment:\n"
           "  KORVID_DRIVE_ROOTS    more folders to treat as Korvid drives, separated as in PATH\n"
           "  KORVID_UPDATE_SERVER  the update server, host or host:port (port 80 when left out)\n"
           "  KORVID_DISCDB_SERVER  the disc database server, host or host:port\n"
           "  KORVID_UPDATE_KEY     a PEM public key file that replaces the built-in update key\n";
}
