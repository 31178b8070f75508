#include "ui/ui_gauge.h"

// Windows draws its progress bar to the height it is given: the window's
// sizer gives it a text line's height.
void ui_make_gauge_line_high(wxGauge* gauge) { gauge->SetMinSize(wxSize(-1, gauge->GetCharHeight() + 4)); }
