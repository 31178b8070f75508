#pragma once
// Writing through to the device: what a removable drive needs before the
// program can say "saved" or "updated", since a stick pulled while the system
// still holds the writes in its cache leaves torn files. Never throws.
#include <string>

// Hands the file's written data and size to the device. The file is opened
// for this without following a link; false when it cannot be opened or the
// system refuses.
bool vek_flush_file(const std::wstring& path);

// Hands the folder's entries (names made, renamed or removed in it) to the
// device, so that a rename that follows a flushed file survives a power loss
// too. Windows has no flush of a folder for an ordinary user; there the file
// system's own journal stands in for it and this answers true.
bool vek_flush_folder(const std::wstring& folder);
