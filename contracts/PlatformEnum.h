#pragma once
// Platform of a manager build. The values index the control file's manager
// sections, so they never change.

enum PlatformEnum : int {
    PLATFORM_WIN32 = 0,      // Windows, 32-bit
    PLATFORM_LINUX_X86 = 1,  // Linux on x86
    PLATFORM_MAC_OSX = 2,    // macOS
};
