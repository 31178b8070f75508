// The build for this platform downloads the 32-bit Windows manager builds.
#include "app/Platform.h"

PlatformEnum Platform::GetPlatform() { return PLATFORM_WIN32; }
