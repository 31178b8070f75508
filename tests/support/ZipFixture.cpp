/*
 * Builds and unpacks zip archives for tests by running real tools, and collects what they leave.
 * MakeZipPython writes its members to a temporary listing that an embedded Python script turns
 * into an archive, so method, mode and host system can be set per member; MakeZipCommand and
 * UnzipCommand run zip and unzip. ListTree flattens a folder into sorted pairs, and RunLaunched
 * runs a command to its end through VekProcess.
 */
#include "support/ZipFixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "vek/process/VekProcess.h"
#include "vek/process/vek_process.h"
#include "vek/text/vekm_bytes.h"

namespace fs = std::filesystem;

namespace korvid_test {

namespace {

// Members come from the file argv[2] as
// "<hex name> <method> <unix mode> <host system> <length>\n<bytes>".
const char* const kPythonWriter = R"PY(
import sys, zipfile
data = open(sys.argv[2], 'rb').read()
pos = 0
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    while pos < len(data):
        nl = data.index(b'\n', pos)
        hname, method, mode, system, length = data[pos:nl].split(b' ')
        pos = nl + 1
        body = data[pos:pos + int(length)]
        pos += int(length)
        name = bytes.fromhex(hname.decode()).decode('utf-8', 'surrogateescape')
        info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
        info.compress_type = int(method)
        mode = int(mode)
        if name.endswith('/'):
            info.external_attr = ((0o40000 | (mode or 0o755)) << 16) | 0x10
        else:
            info.external_attr = (0o100000 | (mode or 0o644)) << 16
        info.create_system = int(system)
        z.writestr(info, body)
)PY";

void Check(const CommandResult& r, const std::string& what) {
    if (r.exit_code != 0)
        throw std::runtime_error(what + " failed (" + std::to_string(r.exit_code) + "): " + r.err + r.out);
}

}  // namespace

// RunCommand and HostToolPath are in ZipFixture_posix.cpp and
// ZipFixture_win.cpp.

void MakeZipPython(const std::string& path, const std::vector<ZipMember>& members) {
    std::string listing;
    for (const auto& m : members) {
        // Hex keeps spaces, newlines and odd bytes of a name from breaking the header line, which
        // the script splits at spaces.
        listing += vekm::bin2hex(m.name.data(), m.name.size());
        // An explicit method wins; otherwise 8 (deflate) or 0 (stored). A deflated "a b" holding
        // "hi", with mode 0 and system 3, gives "612062 8 0 3 2", a newline and "hi".
        const int method = m.method >= 0 ? m.method : m.deflate ? 8 : 0;
        listing += " " + std::to_string(method) + " " + std::to_string(m.unix_mode) + " " +
                   std::to_string(m.create_system) + " " + std::to_string(m.data.size()) + "\n" + m.data;
    }
    std::string listingPath = path + ".members";
    {
        // The block closes the stream, so the listing is written out before Python opens it.
        std::ofstream out(listingPath, std::ios::binary | std::ios::trunc);
        out.write(listing.data(), static_cast<std::streamsize>(listing.size()));
        if (!out) throw std::runtime_error("cannot write " + listingPath);
    }
    CommandResult r = RunCommand({HostToolPath("python3"), "-c", kPythonWriter, path, listingPath});
    // Done before Check, which may throw and would leave the listing behind.
    fs::remove(listingPath);
    Check(r, "python3 zipfile");
}

void MakeZipCommand(const std::string& folder, const std::string& archive, const std::vector<std::string>& options) {
    // "sh" fills $0 and folder is $1; after the shift, "$@" is the zip command, run inside the
    // folder so that member names are relative to it.
    std::vector<std::string> args = {
        "/bin/sh", "-c", "cd \"$1\" && shift && exec \"$@\"", "sh", folder, HostToolPath("zip"), "-r", "-q"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(archive);
    args.push_back(".");
    Check(RunCommand(args), "zip");
}

uint32_t UnzipCommand(const std::string& archive, const std::string& folder) {
    return RunCommand({HostToolPath("unzip"), "-o", "-q", archive, "-d", folder}).exit_code;
}

std::vector<std::pair<std::string, std::string>> ListTree(const std::string& root) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        std::string rel = fs::relative(e.path(), root).generic_string();
        if (e.is_directory()) {
            out.emplace_back(rel, "/");
        } else {
            std::ifstream in(e.path(), std::ios::binary);
            out.emplace_back(rel, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
        }
    }
    // Directory order is unspecified; sorting makes two listings comparable.
    std::sort(out.begin(), out.end());
    return out;
}

CommandResult RunLaunched(const std::vector<std::string>& arguments) {
    auto p = VekProcess::GetInstance();
    if (!p || !p->Launch(arguments, true, false, true)) throw std::runtime_error("cannot start " + arguments.at(0));
    CommandResult r;
    // Drain while waiting, so that a talkative tool never stalls on its pipe.
    while (p->Wait(&r.exit_code, 10) == 2) {
        r.out += p->ReadStdOutEx(false);
        r.err += p->ReadStdErrEx(false);
    }
    // Gets what came after the last pass; a command that ends at once never enters the loop, so
    // all its output comes from here.
    r.out += p->ReadStdOutEx(true);
    r.err += p->ReadStdErrEx(true);
    return r;
}

}  // namespace korvid_test
