#pragma once
// A message box for the few errors that must reach the user when no window
// can show them (the relaunch program failing to start at exit). The
// runtime library has no toolkit, so the application installs the handler
// that shows a real box; until then the text goes to standard error.
//
// Threading: install the handler before other threads may show a box.
// Errors: nothing throws apart from what the handler throws.
#include <string>

using vek_message_box_handler = void (*)(const std::string& text, const std::string& caption);

// Null restores the standard-error fallback. Returns the previous handler.
vek_message_box_handler vek_set_message_box_handler(vek_message_box_handler handler);

// Shows text (UTF-8) under caption with a single OK button and returns when
// it has been dismissed.
void vek_message_box(const std::string& text, const std::string& caption);
