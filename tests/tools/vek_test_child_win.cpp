// The child program of the Windows process tests (tests/vek/process), where
// no shell is at hand. The first argument says what to do:
//   args A B ...       writes each further argument and a "|" to stdout
//   say OUT ERR CODE   writes OUT to stdout and ERR to stderr, exits CODE
//   cat                copies stdin to stdout until its end
//   readexit CODE      waits for one byte on stdin, exits CODE
//   sleep MS           sleeps MS milliseconds
//   zeros N            writes N zero bytes to stdout
// Arguments and output are UTF-8.
#include "Utf8Args_win.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool Put(DWORD which, const std::string& bytes) {
    const HANDLE h = ::GetStdHandle(which);
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD put = 0;
        if (!::WriteFile(h, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &put, nullptr)) return false;
        done += put;
    }
    return true;
}

int Cat() {
    std::vector<char> block(65536);
    for (;;) {
        DWORD got = 0;
        if (!::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), block.data(), static_cast<DWORD>(block.size()), &got,
                        nullptr) ||
            got == 0) {
            return 0;
        }
        if (!Put(STD_OUTPUT_HANDLE, std::string(block.data(), got))) return 1;
    }
}

int Zeros(unsigned long long n) {
    const std::string block(65536, '\0');
    while (n > 0) {
        const size_t part = n < block.size() ? static_cast<size_t>(n) : block.size();
        if (!Put(STD_OUTPUT_HANDLE, block.substr(0, part))) return 1;
        n -= part;
    }
    return 0;
}

}  // namespace

int main() {
    std::vector<std::string> args;
    if (!Utf8Args(&args)) return 100;
    if (args.size() < 2) return 100;
    const std::string& role = args[1];
    if (role == "args") {
        std::string out;
        for (size_t i = 2; i < args.size(); ++i) out += args[i] + "|";
        return Put(STD_OUTPUT_HANDLE, out) ? 0 : 1;
    }
    if (role == "say" && args.size() == 5) {
        Put(STD_OUTPUT_HANDLE, args[2]);
        Put(STD_ERROR_HANDLE, args[3]);
        return std::atoi(args[4].c_str());
    }
    if (role == "cat") return Cat();
    if (role == "readexit" && args.size() == 3) {
        char c = 0;
        DWORD got = 0;
        ::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), &c, 1, &got, nullptr);
        return std::atoi(args[2].c_str());
    }
    if (role == "sleep" && args.size() == 3) {
        ::Sleep(static_cast<DWORD>(std::strtoul(args[2].c_str(), nullptr, 10)));
        return 0;
    }
    if (role == "zeros" && args.size() == 3) return Zeros(std::strtoull(args[2].c_str(), nullptr, 10));
    return 100;
}
