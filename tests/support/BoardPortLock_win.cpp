// Windows: a lock file in the temporary folder opened without sharing; a
// second holder retries until the first closes it.
#include "support/BoardPortLock.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <string>

namespace korvid_test {

BoardPortLock::BoardPortLock() {
    char temp[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof temp, temp);
    if (n == 0 || n > MAX_PATH) return;  // Without the lock the test still runs.
    const std::string path = std::string(temp, n) + "korvid-board-port.lock";
    for (int attempt = 0; attempt < 6000; ++attempt) {
        if (_sopen_s(&fd_, path.c_str(), _O_RDWR | _O_CREAT | _O_NOINHERIT, _SH_DENYRW, _S_IREAD | _S_IWRITE) == 0) {
            return;
        }
        fd_ = -1;
        Sleep(50);
    }
}

BoardPortLock::~BoardPortLock() {
    if (fd_ >= 0) _close(fd_);
}

}  // namespace korvid_test
