#pragma once
// The platform as Linux, answering whether the program can be replaced as
// the test says and noting the folders it was asked about.
#include <string>
#include <vector>

#include "contracts/IPlatform.h"

namespace korvid_test {

class FakePlatform : public IPlatform {
public:
    PlatformEnum GetPlatform() override { return PLATFORM_LINUX_X86; }
    bool CanReplaceProgramIn(const std::wstring& folder) override {
        asked.push_back(folder);
        return replaceable;
    }

    bool replaceable = true;
    std::vector<std::wstring> asked;
};

}  // namespace korvid_test
