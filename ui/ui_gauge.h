#pragma once
// Progress bars a line of text high. Some desktop themes (GNOME's default,
// Adwaita, among them) draw a progress bar 2 to 4 pixels thin whatever room
// it is given; the install row's gauge should read at a glance.
//
// Threading: user-interface thread only (toolkit windows).
// Errors: nothing here throws; where the toolkit cannot be asked, the
// gauge keeps the theme's look.
#include <wx/gauge.h>

// Makes the gauge's bar as tall as a line of the gauge's text.
void ui_make_gauge_line_high(wxGauge* gauge);
