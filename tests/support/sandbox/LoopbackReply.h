#pragma once
// What the test programs' own loopback server (LoopbackServers_posix.cpp,
// LoopbackServers_win.cpp) answers, alike on every platform: the disc
// database's two requests get an empty JSON object, everything else 404.
#include <string>

namespace korvid_test {

// Whether head holds a whole request head, or as much as is ever read.
inline bool LoopbackHeadDone(const std::string& head) {
    return head.find("\r\n\r\n") != std::string::npos || head.size() >= 65536;
}

inline std::string LoopbackReply(const std::string& head) {
    const bool database = head.rfind("GET /ldimage/", 0) == 0;
    return database ? "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}"
                    : "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

}  // namespace korvid_test
