// What the file layer does on Windows beyond the portable tests: share
// modes kept by the system, device names, UTF-8 narrow paths, file times,
// the roaming application-data folder and the names a tree walk refuses.
#include <gtest/gtest.h>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <aclapi.h>
#include <shlobj.h>

#include <memory>
#include <string>

#include "OpenFile.h"
#include "support/TempDir.h"
#include "support/WideText.h"
#include "vek/files/VekFileFinderFactory.h"
#include "vek/files/vek_file.h"
#include "vek/files/vek_private_file.h"
#include "vek/files/vek_userdata.h"
#include "vek/text/vekm_utf8.h"

namespace {

using namespace korvid_test;

// The system's share modes, not advisory locks: a reader lets other readers
// in and keeps writers out, and a writer, which shares reading only, keeps
// out every opener, since an opener for reading shares reading only too.
TEST(VekOpenWinTest, ShareModesLetReadersMeetOnlyReaders) {
    TempDir dir;
    const std::string path = dir.write("held", "contents");
    const open_type modes[] = {VEK_OPEN_READ, VEK_OPEN_READWRITE, VEK_OPEN_WRITE, VEK_OPEN_APPEND};
    for (open_type held : modes) {
        // Written afresh each round because a holder in VEK_OPEN_WRITE empties the file, and the
        // VEK_OPEN_APPEND round after it needs the contents back.
        dir.write("held", "contents");
        Io holder(vek_open(path, held));
        ASSERT_NE(holder, nullptr);
        for (open_type second : modes) {
            SCOPED_TRACE("held in mode " + std::to_string(held) + ", opened in mode " + std::to_string(second));
            Io other(vek_open(Wide(path), second));
            // Of the sixteen pairs only a reader joining a reader may open. Held for READ and
            // opened for APPEND, for example, the left side is false, so other must be null.
            EXPECT_EQ(held == VEK_OPEN_READ && second == VEK_OPEN_READ, other != nullptr);
        }
        // The holder closes first, so reading the file back does not depend on how its share mode
        // suits ReadFileBytes. The check shows that a refused VEK_OPEN_WRITE did not truncate; a
        // holder in that mode is exempt because its own opening empties the file.
        holder.reset();
        if (held != VEK_OPEN_WRITE) {
            EXPECT_EQ(ReadFileBytes(path), "contents") << "emptied under a holder in mode " << held;
        }
    }
    Io writer(vek_open(path, VEK_OPEN_WRITE));
    EXPECT_NE(writer, nullptr) << "free again once every holder has let go";
}

TEST(VekOpenWinTest, DeviceNamesAreRefusedInEveryMode) {
    TempDir dir;
    // A device name counts in any letter case, inside a folder, with an extension or with a
    // trailing space, which Windows strips. The last two spell the device namespace directly, once
    // with forward slashes.
    const std::string paths[] = {
        "NUL",        "con",    dir.file("con.txt"), dir.file("COM1"), dir.file("lpt1.ldimg"), dir.file("aux "),
        "\\\\.\\NUL", "//./nul"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        // Steps through the modes as integers, so this relies on their values being consecutive; a
        // mode numbered outside this range is not tried.
        for (int mode = VEK_OPEN_READ; mode <= VEK_OPEN_CREATE_NEW; ++mode) {
            SCOPED_TRACE(mode);
            EXPECT_EQ(vek_open(path, static_cast<open_type>(mode)), nullptr);
        }
        EXPECT_FALSE(vek_file_exists(path));
    }
    // Only the whole name (before any extension) is a device.
    Io console(vek_open(dir.file("console.txt"), VEK_OPEN_READWRITE));
    EXPECT_NE(console, nullptr);
}

TEST(VekOpenWinTest, NarrowPathsAreUtf8AndNothingElse) {
    TempDir dir;
    {
        // C3 A9 is the UTF-8 form of U+00E9, the character the listing below must show. The inner
        // scope closes the file before the folder is listed.
        Io io(vek_open(dir.file("caf\xC3\xA9.txt"), VEK_OPEN_WRITE));
        ASSERT_NE(io, nullptr);
    }
    auto finder = VekFileFinderFactory::CreateInstance();
    auto entry = finder->StartFileFind(Wide(dir.path()));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetName(), L"caf\u00e9.txt");
    // The same bytes read as a code page would name another file.
    EXPECT_EQ(vek_open(dir.file("caf\xE9.txt"), VEK_OPEN_READWRITE), nullptr);
    EXPECT_EQ(finder->NextFileFind(), nullptr);
}

TEST(VekFileTimeWinTest, LastWriteTimeIsTheFileTime) {
    TempDir dir;
    const std::string path = dir.write("f", "x");
    // 2020-01-01 00:00:00.5 UTC
    const uint64_t ticks = 132223104005000000ULL;
    HANDLE h =
        ::CreateFileW(Wide(path).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // FILETIME holds the count as two 32-bit halves, here low 1766935360 and high 30785590.
    FILETIME written{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    ASSERT_TRUE(::SetFileTime(h, nullptr, nullptr, &written));
    ::CloseHandle(h);
    Io io(vek_open(path, VEK_OPEN_READ));
    EXPECT_EQ(vek_get_time_last_modified(io.get()), static_cast<int64_t>(ticks));
}

TEST(VekFileIOWinTest, MoveReplacesAnExistingFile) {
    TempDir dir;
    const std::string from = dir.write("new", "fresh");
    const std::string to = dir.write("old", "stale");
    // The destination comes first and the source second.
    EXPECT_TRUE(vek_move(to, from));
    EXPECT_EQ(ReadFileBytes(to), "fresh");
    EXPECT_FALSE(PathExists(from));
    EXPECT_TRUE(vek_can_replace(Wide(to)));
    // A missing name counts as replaceable, since nothing stands in the way; a folder does not.
    EXPECT_TRUE(vek_can_replace(Wide(dir.file("missing"))));
    EXPECT_FALSE(vek_can_replace(Wide(dir.path())));
}

// Asks the shell for the folder independently of the code under test. It uses EXPECT because a
// fatal ASSERT can only return from a void function, so after a failure the caller still goes on
// with the buffer's text.
std::wstring RoamingAppData() {
    wchar_t buffer[MAX_PATH] = {};
    EXPECT_TRUE(SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, buffer)));
    return buffer;
}

TEST(VekUserDataWinTest, RoamingApplicationDataJoinedByABackslash) {
    // The folder is made in the user's real profile, not in a TempDir, so the process id keeps
    // simultaneous runs apart and the test removes it at the end. The accented letter exercises
    // the conversion between wide and narrow text.
    const std::wstring name = L"KorvidTest-\u00e9-" + std::to_wstring(::GetCurrentProcessId());
    const std::wstring expected = RoamingAppData() + L"\\" + name;
    std::wstring wide;
    ASSERT_TRUE(vekm::create_user_data_folder(wide, name));
    EXPECT_EQ(wide, expected);
    EXPECT_TRUE(::GetFileAttributesW(expected.c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    // Again, now that it exists, and by the narrow form.
    std::string narrow;
    ASSERT_TRUE(vekm::create_user_data_folder(narrow, vekm::str_conv(name)));
    EXPECT_EQ(narrow, vekm::str_conv(expected));
    EXPECT_TRUE(::RemoveDirectoryW(expected.c_str()));
}

TEST(VekUserDataWinTest, ReportsFalseWhenTheFolderCannotBeMade) {
    std::wstring wide = L"x";
    // Windows forbids the pipe character in file names, so creation must fail. The two forms
    // differ afterwards: the wide one clears its output, while the narrow one leaves the path it
    // tried.
    EXPECT_FALSE(vekm::create_user_data_folder(wide, L"no|such"));
    EXPECT_EQ(wide, L"");
    std::string narrow;
    EXPECT_FALSE(vekm::create_user_data_folder(narrow, "no|such"));
    EXPECT_EQ(narrow, vekm::str_conv(RoamingAppData() + L"\\no|such"));
}

// The access list of a private file names the current user alone and takes
// nothing from the folder.
TEST(VekPrivateFileWinTest, OnlyTheOwnerMayReadItAndItIsNeverReplaced) {
    TempDir dir;
    const std::string path = dir.file("key.pem");
    ASSERT_TRUE(vek_write_private_file(path, "secret"));
    EXPECT_EQ(ReadFileBytes(path), "secret");
    EXPECT_FALSE(vek_write_private_file(path, "other")) << "an existing file is kept";
    EXPECT_EQ(ReadFileBytes(path), "secret");
    // Missing parent folders are not made on the way.
    EXPECT_FALSE(vek_write_private_file(dir.file("no/such/folder/key.pem"), "secret"));
    // Wine keeps no access lists of its own: it shows one made from the Unix
    // permission bits, whatever the file was created with.
    if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version")) {
        GTEST_SKIP() << "wine does not store access lists";
    }

    // dacl, and later ace, point into the block that descriptor owns. Only descriptor is freed,
    // and only after the last use of either.
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD read = ::GetNamedSecurityInfoW(Wide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                                               nullptr, &dacl, nullptr, &descriptor);
    ASSERT_EQ(static_cast<DWORD>(ERROR_SUCCESS), read);
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    ASSERT_TRUE(::GetSecurityDescriptorControl(descriptor, &control, &revision));
    EXPECT_TRUE(control & SE_DACL_PROTECTED);
    // A null list would grant everyone full access, unlike an empty one, which grants nothing, so
    // it is ruled out before the entries are counted.
    ASSERT_NE(nullptr, dacl);
    EXPECT_EQ(1u, dacl->AceCount);
    void* ace = nullptr;
    if (dacl->AceCount == 1 && ::GetAce(dacl, 0, &ace)) {
        auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        EXPECT_EQ(ACCESS_ALLOWED_ACE_TYPE, allowed->Header.AceType);
        HANDLE token = nullptr;
        ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
        // Receives a TOKEN_USER followed by the SID its pointer refers to. On 64-bit Windows that
        // is at most 16 + 68 = 84 bytes, so 256 is ample.
        unsigned char user[256];
        DWORD size = sizeof user;
        ASSERT_TRUE(::GetTokenInformation(token, TokenUser, user, size, &size));
        ::CloseHandle(token);
        // The SID is stored in place at the end of the entry, and SidStart is merely its first
        // four bytes, so its address serves as the SID pointer.
        EXPECT_TRUE(::EqualSid(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &allowed->SidStart));
    }
    ::LocalFree(descriptor);
}

// A stateless deleter type lets Tree be built from the raw pointer alone. unique_ptr does not call
// it for null, so a failed vek_tree_open closes nothing.
struct TreeCloser {
    void operator()(vek_tree* tree) const { vek_tree_close(tree); }
};
using Tree = std::unique_ptr<vek_tree, TreeCloser>;

// Names the system would take for a device, a stream, a wildcard or a
// shorter name never reach it: an archive member named so could otherwise
// write somewhere else than it says.
TEST(VekTreeWinTest, NamesTheSystemWouldReadOtherwiseAreRefused) {
    TempDir dir;
    Tree tree(vek_tree_open(dir.path()));
    ASSERT_NE(tree, nullptr);
    // Windows drops a trailing dot or space, so such a name would land on another entry. The last
    // name ends in a superscript one (U+00B9), which Windows accepts as the digit in COM1.
    const char* const refused[] = {"con", "sub/nul.txt", "a:stream", "trailing.", "trailing ", "back\\slash",
                                   "..",  "sub/../x",    "star*",    "ask?",      "pipe|",     "com\xC2\xB9"};
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        vek_io* io = nullptr;
        EXPECT_EQ(vek_tree_open_file(tree.get(), name, &io), VEK_TREE_FAILED);
        EXPECT_EQ(io, nullptr);
        EXPECT_EQ(vek_tree_mkdirs(tree.get(), name), VEK_TREE_FAILED);
    }
    auto finder = VekFileFinderFactory::CreateInstance();
    // An empty folder yields no first entry. Not even sub, the harmless first part of two refused
    // names, may be left behind.
    EXPECT_EQ(finder->StartFileFind(Wide(dir.path())), nullptr) << "nothing was made";
}

TEST(VekTreeWinTest, MakesFoldersAndWritesOverReadOnlyFiles) {
    TempDir dir;
    const std::string kept = dir.write("sub/dir/old.txt", "old contents");
    ASSERT_TRUE(::SetFileAttributesW(Wide(kept).c_str(), FILE_ATTRIBUTE_READONLY));
    Tree tree(vek_tree_open(dir.path()));
    ASSERT_NE(tree, nullptr);
    // A trailing slash is accepted, and both missing levels are made in one call.
    EXPECT_EQ(vek_tree_mkdirs(tree.get(), "made/below/"), VEK_TREE_DONE);
    EXPECT_TRUE(::GetFileAttributesW(Wide(dir.file("made/below")).c_str()) & FILE_ATTRIBUTE_DIRECTORY);
    // The second name reaches old.txt because the dot and the empty part between the slashes are
    // skipped.
    for (const char* name : {"sub/dir/new.txt", "sub/./dir//old.txt"}) {
        SCOPED_TRACE(name);
        vek_io* raw = nullptr;
        ASSERT_EQ(vek_tree_open_file(tree.get(), name, &raw), VEK_TREE_DONE);
        Io io(raw);
        ASSERT_TRUE(vek_write("new", 3, nullptr, io.get()));
        EXPECT_TRUE(vek_set_exec_bits(io.get(), 0755));
    }
    tree.reset();
    EXPECT_EQ(ReadFileBytes(dir.file("sub/dir/new.txt")), "new");
    // Opening does not truncate: three bytes written at the start turn "old contents" into "new
    // contents", and the tail stays.
    EXPECT_EQ(ReadFileBytes(kept), "new contents");
}

TEST(VekFileFinderWinTest, DriveRootsListWithOrWithoutTheirBackslash) {
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(::GetWindowsDirectoryW(windows, MAX_PATH), 2u);
    const std::wstring drive(windows, 2);  // "C:"
    auto finder = VekFileFinderFactory::CreateInstance();
    // Both spellings keep a separator, since a bare "C:" would mean the current folder on that
    // drive, not its root.
    for (const std::wstring& root : {drive + L"\\", drive + L"/"}) {
        SCOPED_TRACE(vekm::str_conv(root));
        bool sawWindows = false;
        for (auto entry = finder->StartFileFind(root); entry; entry = finder->NextFileFind()) {
            // Skipping three characters drops the drive, colon and backslash, so "C:\Windows"
            // leaves "Windows". Case is ignored because the reported path and the listing may
            // differ in it.
            if (_wcsicmp(entry->GetName().c_str(), std::wstring(windows + 3).c_str()) == 0) {
                sawWindows = entry->IsDirectory();
            }
        }
        EXPECT_TRUE(sawWindows);
    }
}

}  // namespace
