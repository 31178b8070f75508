/*
 * Turns an environment variable or a built-in default into a checked host and port, then builds
 * http URLs from them. The two server factories go through FromDeploymentSetting, which has
 * FromSetting choose and parse the text, then refuses a placeholder that came from the default.
 * Parse is the single gate: it fills an address only after host and port have both passed, and a
 * refusal reaches the factories' callers as an exception.
 */
#include "worker/ServerAddress.h"

#include <cstdlib>
#include <stdexcept>

// The defaults come from the build (CMakeLists.txt), which keeps them in one
// place.
#if !defined(KORVID_DEFAULT_UPDATE_SERVER) || !defined(KORVID_DEFAULT_DISCDB_SERVER)
#error "the build must define KORVID_DEFAULT_UPDATE_SERVER and KORVID_DEFAULT_DISCDB_SERVER"
#endif

namespace {

bool IsHostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.';
}

}  // namespace

ServerAddress ServerAddress::UpdateServer() {
    return FromDeploymentSetting("KORVID_UPDATE_SERVER", "update server", KORVID_DEFAULT_UPDATE_SERVER);
}

ServerAddress ServerAddress::DiscDatabaseServer() {
    return FromDeploymentSetting("KORVID_DISCDB_SERVER", "disc database server", KORVID_DEFAULT_DISCDB_SERVER);
}

// Only the built-in default is judged: a placeholder named on purpose in the
// environment is the user's own choice.
ServerAddress ServerAddress::FromDeploymentSetting(const char* name, const char* what, const std::string& builtIn) {
    const char* value = std::getenv(name);
    // Parsing comes first, so a malformed text fails with FromSetting's message and only a valid
    // host reaches the placeholder test.
    ServerAddress address = FromSetting(name, builtIn);
    if (!(value && *value) && IsPlaceholderHost(address.Host())) {
        throw std::runtime_error(std::string("No ") + what + " is set: this build's default, " + builtIn +
                                 ", is a placeholder. Set " + name + "=host:port, or build with -D" + name +
                                 "=host:port.");
    }
    return address;
}

bool ServerAddress::IsPlaceholderHost(const std::string& host) {
    std::string lower;
    for (char c : host) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    // A trailing dot names the same domain.
    while (!lower.empty() && lower.back() == '.') lower.pop_back();
    const std::string tld = "example";
    // The comparison starts one character before the suffix to include its dot: "a.example"
    // matches from index 1, while "myexample" yields "yexample" and does not. The size check keeps
    // that index from wrapping below zero.
    return lower == tld || (lower.size() > tld.size() &&
                            lower.compare(lower.size() - tld.size() - 1, std::string::npos, "." + tld) == 0);
}

ServerAddress ServerAddress::FromSetting(const char* name, const std::string& builtIn) {
    // Set but empty counts as not set, as shells make it easy to leave a
    // variable defined and blank.
    const char* value = std::getenv(name);
    const std::string text = value && *value ? std::string(value) : builtIn;
    ServerAddress address;
    if (!Parse(text, address)) {
        throw std::runtime_error(std::string(name) + " is not a server address (host or host:port): " + text);
    }
    return address;
}

bool ServerAddress::Parse(const std::string& text, ServerAddress& out) {
    const size_t colon = text.find(':');
    // Without a colon, find gives npos and substr takes the whole text. A second colon lands in
    // the digits and is refused there, so IPv6 literals fail.
    const std::string host = text.substr(0, colon);
    if (host.empty() || host.size() > 253) return false;
    for (char c : host) {
        if (!IsHostChar(c)) return false;
    }
    uint32_t port = 80;
    if (colon != std::string::npos) {
        const std::string digits = text.substr(colon + 1);
        // Five digits reach at most 99999, so the sum below cannot overflow before the range
        // check.
        if (digits.empty() || digits.size() > 5) return false;
        port = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return false;
            port = port * 10 + static_cast<uint32_t>(c - '0');
        }
        if (port == 0 || port > 65535) return false;
    }
    out.host_ = host;
    out.port_ = port;
    return true;
}

std::string ServerAddress::Url(const std::string& path) const {
    std::string url = "http://" + host_;
    // Port 80 is the http default, so "host" and "host:80" give the same URL.
    if (port_ != 80) url += ":" + std::to_string(port_);
    return url + path;
}
