/*
 * Turns the KORVID_VERSION values, which must be defined when this is compiled, into numbers and
 * one text.
 */
#include "cli/ProgramVersion.h"

uint32_t ProgramVersion::Major() { return KORVID_VERSION_MAJOR; }

uint32_t ProgramVersion::Minor() { return KORVID_VERSION_MINOR; }

uint32_t ProgramVersion::Build() { return KORVID_VERSION_BUILD; }

std::string ProgramVersion::Text() {
    return "v" + std::to_string(Major()) + "." + std::to_string(Minor()) + "." + std::to_string(Build());
}
