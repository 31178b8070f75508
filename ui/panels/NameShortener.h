#pragma once
// NameShortener: fits a name into a column by leaving out its middle, the
// way the disc table shows long file names. The part that tells a name apart
// from the other names listed with it (the number in older_disc_00012_...)
// stays whole, ahead of the "..."; the end (the extension) stays as far as
// room is left.
//
// Threading: any thread; no state. Errors: throws nothing beyond
// std::bad_alloc.
#include <wx/string.h>

#include <functional>
#include <string>
#include <vector>

class NameShortener {
public:
    // The length of the start of name that sets it apart from its nearest
    // neighbours in sorted (which holds name): up to the first character in
    // which it differs from both, and on to the end of that run of letters
    // or digits. 0 when sorted holds no other name.
    static size_t DistinctLength(const std::vector<std::wstring>& sorted, const std::wstring& name);

    // text as it is when measure(text) <= width; otherwise its first keep
    // characters, "..." and as much of its end as fits. When even that does
    // not fit, the middle goes from both sides alike.
    static wxString Shorten(const wxString& text, size_t keep, const std::function<int(const wxString&)>& measure,
                            int width);
};
