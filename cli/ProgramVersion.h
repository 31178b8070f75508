#pragma once
// The version of this build, the same as the window program's (set by the
// build on ProgramVersion.cpp alone, so a new version rebuilds one file).
#include <cstdint>
#include <string>

class ProgramVersion {
public:
    static uint32_t Major();
    static uint32_t Minor();
    static uint32_t Build();
    // "v1.2.3"
    static std::string Text();
};
