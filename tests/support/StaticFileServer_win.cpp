// Windows (under wine, scripts/test-windows): Linux's python3 -m http.server,
// started through tests/support/wine_child.py (WineChild_win.h). pid_ holds
// wine_child.py's process id.
#include "support/StaticFileServer.h"

#include "support/WineChild_win.h"

#include <cstdlib>
#include <stdexcept>

namespace korvid_test {

StaticFileServer::StaticFileServer(const std::string& root) {
    WineChild child({"python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", UnixPathOf(root)},
                    true);
    // The server's first line is "Serving HTTP on 127.0.0.1 port <n> (...) ...".
    const std::string line = child.ReadLine(30000);
    const std::string marker = " port ";
    const size_t at = line.find(marker);
    if (at == std::string::npos) {
        throw std::runtime_error("python3 -m http.server did not start");
    }
    port_ = static_cast<uint16_t>(std::atoi(line.c_str() + at + marker.size()));
    pid_ = child.Detach();
}

StaticFileServer::~StaticFileServer() { Stop(); }

void StaticFileServer::Stop() {
    StopWineChild(pid_);
    pid_ = -1;
}

}  // namespace korvid_test
