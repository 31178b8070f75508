// The watch's hidden window hears the system's broadcast of a volume that
// arrived; here the test broadcasts it itself (as the system would, to every
// top-level window), since no test can plug in a stick.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <dbt.h>
#include <gtest/gtest.h>

#include "vek/volumes/VekVolumeWatch.h"

namespace {

void BroadcastVolume(WPARAM event) {
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof volume;
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1u << 4;  // E:
    DWORD_PTR result = 0;
    ::SendMessageTimeoutW(HWND_BROADCAST, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&volume), SMTO_ABORTIFHUNG,
                          2000, &result);
}

TEST(VekVolumeWatchWinTest, AVolumeArrivingOrLeavingIsHeardOnce) {
    auto watch = VekVolumeWatch::GetInstance();
    ASSERT_TRUE(watch);
    EXPECT_FALSE(watch->TakeChange());
    for (WPARAM event : {static_cast<WPARAM>(DBT_DEVICEARRIVAL), static_cast<WPARAM>(DBT_DEVICEREMOVECOMPLETE)}) {
        SCOPED_TRACE(event);
        BroadcastVolume(event);
        EXPECT_TRUE(watch->TakeChange());
        EXPECT_FALSE(watch->TakeChange());
    }
}

}  // namespace
