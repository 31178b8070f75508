#pragma once
// The volume a drive folder stands on, as the window's "Eject" sees it.
// Never throws; callable from any thread.
#include <string>

// True when the folder is the root of a mounted volume of its own (a
// removable drive's mount point, a drive letter's root), so that ejecting it
// makes sense; false for a folder that merely lies on some volume (one named
// in KORVID_DRIVE_ROOTS, say) and for anything that cannot be read.
bool vek_is_volume_root(const std::wstring& folder);

// Hands everything written to the folder's volume, by this program or any
// other, to the device (syncfs on Linux; FlushFileBuffers of the volume on
// Windows, which needs the volume to be openable for writing). False when the
// system refuses.
bool vek_flush_volume(const std::wstring& folder);
