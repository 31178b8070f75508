/*
 * Builds escaped request paths and takes URLs and Content-Range values apart, keeping no state
 * between calls. MakeURI escapes each segment but passes the query through, so its caller must
 * have escaped that already. The range parser moves one position through strict helpers that step
 * past what they accept, while the URL splitter cuts at the first slash and colon and reads the
 * port leniently.
 */
#include "vek/http/VekHttpUtil.h"

#include "vek/text/numstr.h"
#include "vek/text/vekm.h"

namespace {

bool IsUnreserved(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'); }

// Strict decimal digits from pos up to the first other byte, with no sign and
// no overflow; the number reader of numstr skips stray bytes, which is right
// for lenient headers but not for byte offsets that decide where data goes.
bool ReadDecimal(const std::string& text, size_t& pos, uint64_t& value) {
    const size_t start = pos;
    value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        const uint64_t digit = static_cast<uint64_t>(text[pos] - '0');
        // Tested before multiplying, since the product could wrap: with value 1844674407370955161
        // a digit 5 still fits and gives UINT64_MAX, while a digit 6 lowers the bound to
        // 1844674407370955160 and is refused.
        if (value > (UINT64_MAX - digit) / 10) return false;
        value = value * 10 + digit;
        ++pos;
    }
    return pos > start;
}

bool Expect(const std::string& text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c) return false;
    ++pos;
    return true;
}

}  // namespace

std::string VekHttpUtil::Escape(const void* data, size_t length) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        if (IsUnreserved(bytes[i])) {
            out.push_back(static_cast<char>(bytes[i]));
        } else {
            out.push_back('%');
            out += vekm::bin2hex(&bytes[i], 1);
        }
    }
    return out;
}

std::string VekHttpUtil::MakeURI(const std::vector<std::string>* segments, const std::string& query) {
    if (!segments) return std::string();
    std::string uri;
    for (const auto& s : *segments) uri += "/" + Escape(s.data(), s.size());
    if (!query.empty()) uri += "?" + query;
    return uri;
}

bool net_parse_url(const std::string& url, std::string& host, uint32_t& port, std::string& path) {
    port = 80;
    path = "/";
    static const std::string scheme = "http://";
    if (url.compare(0, scheme.size(), scheme) != 0) return false;
    const std::string rest = url.substr(scheme.size());
    const size_t slash = rest.find('/');
    // Without a slash the count is npos, so the whole rest becomes the authority and path keeps
    // its default.
    const std::string authority = rest.substr(0, slash);
    const size_t colon = authority.find(':');
    if (colon != std::string::npos && colon > 0) {
        host = authority.substr(0, colon);
        if (colon + 1 < authority.size()) port = numstr::ToUint32(authority.substr(colon), 10);
    } else {
        host = authority;
    }
    if (slash != std::string::npos) path = rest.substr(slash);
    return true;
}

bool VekHttpUtil::ParseContentRange(const std::string& value, uint64_t& first, uint64_t& last, uint64_t& total) {
    size_t pos = 0;
    while (pos < value.size() && value[pos] == ' ') ++pos;
    if (vekm::str_toupper(value.substr(pos, 6)) != "BYTES ") return false;
    pos += 6;
    // The order comparison runs last, once both numbers are set. A failure here or later can leave
    // first and last changed, so callers must use them only after true.
    if (!ReadDecimal(value, pos, first) || !Expect(value, pos, '-') || !ReadDecimal(value, pos, last) ||
        !Expect(value, pos, '/') || last < first) {
        return false;
    }
    // LAST is an inclusive offset counted from 0, so the total must exceed it: 0-499/500 passes
    // and 0-499/499 fails.
    if (pos < value.size() && value[pos] == '*') {
        ++pos;
        total = 0;
    } else if (!ReadDecimal(value, pos, total) || total <= last) {
        return false;
    }
    while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) ++pos;
    return pos == value.size();
}
