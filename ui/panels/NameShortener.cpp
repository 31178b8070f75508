/*
 * Shortens names by measuring candidates rather than counting characters, so it works with
 * proportional fonts. DistinctLength yields the number of leading characters worth keeping, which
 * a caller can hand to Shorten as keep.
 */
#include "ui/panels/NameShortener.h"

#include <algorithm>
#include <cwctype>

namespace {

const char kDots[] = "...";

size_t CommonStart(const std::wstring& a, const std::wstring& b) {
    const size_t most = std::min(a.size(), b.size());
    size_t n = 0;
    while (n < most && a[n] == b[n]) ++n;
    return n;
}

// The longest n in [low, high] for which fits(n) holds, fits(low) holding.
size_t LongestFitting(size_t low, size_t high, const std::function<bool(size_t)>& fits) {
    while (low < high) {
        // Rounded up so that low moves on every success: from 3 and 4 it tries 4, where rounding
        // down would try 3 forever.
        const size_t middle = low + (high - low + 1) / 2;
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return low;
}

}  // namespace

size_t NameShortener::DistinctLength(const std::vector<std::wstring>& sorted, const std::wstring& name) {
    // In sorted order no other name shares a longer start with this one than its direct neighbours
    // do, so two comparisons are enough.
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), name);
    size_t common = 0;
    bool neighbour = false;
    if (at != sorted.begin()) {
        common = std::max(common, CommonStart(*(at - 1), name));
        neighbour = true;
    }
    // Steps over the name itself once; a duplicate then counts as a neighbour and makes the whole
    // name the result.
    const auto after = at != sorted.end() && *at == name ? at + 1 : at;
    if (after != sorted.end()) {
        common = std::max(common, CommonStart(*after, name));
        neighbour = true;
    }
    if (!neighbour) {
        return 0;
    }
    // For disc_00120_a between disc_00110_a and disc_00130_a, 8 characters are common, so end
    // starts at 9 and the loop moves it to 10, keeping disc_00120 whole.
    size_t end = std::min(common + 1, name.size());
    while (end < name.size() && std::iswalnum(name[end]) && std::iswalnum(name[end - 1])) ++end;
    return end;
}

wxString NameShortener::Shorten(const wxString& text, size_t keep, const std::function<int(const wxString&)>& measure,
                                int width) {
    if (measure(text) <= width) {
        return text;
    }
    const size_t length = text.length();
    const auto joined = [&](size_t head, size_t tail) { return text.Left(head) + kDots + text.Right(tail); };
    // As much of both ends as fits, the start taking the odd character.
    const size_t kept =
        LongestFitting(0, length - 1, [&](size_t n) { return n == 0 || measure(joined((n + 1) / 2, n / 2)) <= width; });
    const size_t head = (kept + 1) / 2;
    // Passing this test means keep is below length and the start with dots fits, which the search
    // below needs. If 13 characters of a 20-character name fit and keep is 8, head is 5 and the
    // tail becomes 2.
    if (head >= keep || keep >= length || measure(joined(keep, 0)) > width) {
        return joined(head, kept / 2);
    }
    // The start that tells the name apart, and what room is left for the end.
    const size_t tail =
        LongestFitting(0, length - keep - 1, [&](size_t t) { return measure(joined(keep, t)) <= width; });
    return joined(keep, tail);
}
