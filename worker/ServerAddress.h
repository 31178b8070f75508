#pragma once
// Where the update server and the disc database server are. Each has a
// built-in default chosen when the program is built (the CMake cache
// variables KORVID_UPDATE_SERVER and KORVID_DISCDB_SERVER) which the
// environment variable of the same name overrides at run time. Both take
// "host" or "host:port"; the port defaults to 80.
//
// A build whose deployment names no server keeps a placeholder default under
// the reserved "example" domain, which no server answers; the two servers'
// factories refuse it with a message that names the setting to set, so the
// user learns why nothing comes instead of waiting for a name lookup to fail.
//
// Threading: immutable values; the factories read the environment and may
// be called from any thread. Errors: Parse answers false; the factories throw
// std::runtime_error when the setting in force is not a valid address.
#include <cstdint>
#include <string>

class ServerAddress {
public:
    // The update server: KORVID_UPDATE_SERVER, else the built-in default.
    // Throws as FromDeploymentSetting.
    static ServerAddress UpdateServer();
    // The disc database server: KORVID_DISCDB_SERVER, else the built-in
    // default. Throws as FromDeploymentSetting.
    static ServerAddress DiscDatabaseServer();

    // As FromSetting; when the variable is not set and builtIn is a
    // placeholder (IsPlaceholderHost), throws std::runtime_error "No <what>
    // is set: this build's default, <builtIn>, is a placeholder. Set
    // <name>=host:port, or build with -D<name>=host:port."
    static ServerAddress FromDeploymentSetting(const char* name, const char* what, const std::string& builtIn);
    // A host in the reserved "example" domain (RFC 2606), which never
    // resolves.
    static bool IsPlaceholderHost(const std::string& host);

    // The environment variable name when it is set and not empty, else
    // builtIn, parsed.
    // Throws std::runtime_error "<name> is not a server address (host or
    // host:port): <text>" when that text is not valid.
    static ServerAddress FromSetting(const char* name, const std::string& builtIn);

    // "host" or "host:port". The host is a name or dotted IPv4 address made
    // of ASCII letters, digits, '-', '_' and '.', so that it cannot carry
    // anything else into a URL or a request line; the port is 1 to 65535 in
    // decimal digits. False leaves out unchanged.
    static bool Parse(const std::string& text, ServerAddress& out);

    const std::string& Host() const { return host_; }
    uint32_t Port() const { return port_; }
    // "http://host" plus ":port" unless the port is 80, then path (which
    // starts with "/").
    std::string Url(const std::string& path) const;

private:
    std::string host_;
    uint32_t port_ = 80;
};
