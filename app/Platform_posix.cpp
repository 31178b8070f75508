// The build for this platform downloads the Linux manager builds.
#include "app/Platform.h"

PlatformEnum Platform::GetPlatform() { return PLATFORM_LINUX_X86; }
