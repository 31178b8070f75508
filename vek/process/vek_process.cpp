/*
 * Turns argument lists into display text and back, with templates shared by the narrow and wide
 * overloads, and puts a start-and-wait pair over the vek_child_* calls. The text helpers keep no
 * state and play no part in starting a program, which gets its arguments as a list. A handle from
 * spawn_executable goes to wait_executable until that answers 1; after that it must not be used
 * again.
 */
#include "vek/process/vek_process.h"

namespace {

template <typename Str>
Str EscapeArg(const Str& argument) {
    Str out;
    out.reserve(argument.size() + 2);
    for (auto c : argument) {
        if (c != '"') out.push_back(c);
    }
    // Tested on the stripped text: say "hi" loses its quotes first and comes out as "say hi".
    if (out.find(' ') != Str::npos) {
        out.insert(out.begin(), '"');
        out.push_back('"');
    }
    return out;
}

template <typename Str>
Str MakeCmdline(const std::vector<Str>& arguments) {
    Str line;
    for (const auto& a : arguments) {
        line += EscapeArg(a);
        line.push_back(' ');
    }
    return line;
}

template <typename Str>
std::vector<Str> UnescapeCmdline(const Str& text) {
    std::vector<Str> out;
    Str current;
    bool quoted = false;
    for (auto c : text) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ' ' && !quoted) {
            // An empty argument between two blanks still counts.
            out.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // The text a, two spaces, b, space gives three entries: a, an empty one and b. The last space
    // has already stored b, so the one make_cmdline leaves at the end adds nothing.
    if (!current.empty()) out.push_back(current);
    return out;
}

}  // namespace

std::string escape_arg(const std::string& argument) { return EscapeArg(argument); }
std::wstring escape_arg(const std::wstring& argument) { return EscapeArg(argument); }

std::string make_cmdline(const std::vector<std::string>& arguments) { return MakeCmdline(arguments); }
std::wstring make_cmdline(const std::vector<std::wstring>& arguments) { return MakeCmdline(arguments); }

std::vector<std::string> unescape_cmdline(const std::string& text) { return UnescapeCmdline(text); }
std::vector<std::wstring> unescape_cmdline(const std::wstring& text) { return UnescapeCmdline(text); }

bool spawn_executable(const std::vector<std::string>& arguments, vek_process_handle* process) {
    int error = 0;
    return vek_child_start_inherit(arguments, process, &error);
}

int wait_executable(vek_process_handle process, uint32_t* exit_code, uint32_t timeout_ms) {
    // Preset because a failed wait leaves it untouched; that case then takes the same path as an
    // ended child.
    uint32_t code = VEK_EXIT_TERMINATED;
    int r = vek_child_wait(process, &code, timeout_ms);
    if (r == 2) return 2;
    if (exit_code) *exit_code = code;
    vek_child_release(process);
    return 1;
}
