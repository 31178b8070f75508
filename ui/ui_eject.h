#pragma once
// Ejecting a drive from the window: everything written to it is handed to the
// device, its volume is unmounted and, where the system allows, the stick is
// powered off, so that it can be pulled safely.
//
// Linux goes through the desktop's own volume service (GIO's volume monitor,
// which reaches UDisks2 where it runs, and needs no root); Windows locks and
// dismounts the volume and asks the device tree to eject its disk.
//
// Threading: user-interface thread. done is called exactly once on that
// thread, from the toolkit's event loop or before ui_eject_drive returns,
// never from another thread.
// Errors: nothing throws. done receives true once the drive may be pulled,
// or false and the system's reason in words a user can act on (for example
// that a program still has a file open on the drive).
#include <functional>
#include <string>

void ui_eject_drive(const std::wstring& root, std::function<void(bool ejected, const std::string& reason)> done);
