#include "vek/http/VekHttpUtil.h"

#include "vek/text/numstr.h"
#include "vek/text/vekm.h"

namespace {

bool IsUnreserved(uint8_t b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'); }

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
