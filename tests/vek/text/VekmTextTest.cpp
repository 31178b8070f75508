/*
 * Fixes the exact behaviour of vekm's text and path helpers, which change case, trim, cut off
 * lines and words, and take paths apart or join them. Each table row gives an input and its full
 * result; for helpers that consume a buffer, the text left behind is checked as well. Path helpers
 * with narrow and wide forms run through both, so the two must be kept in step.
 */
#include <gtest/gtest.h>

#include <string>

#include "vek/text/vekm.h"

namespace {

// Only the letters A to Z change case. The characters @ [ ` { sit directly beside the letter
// ranges, where an off-by-one in a range check would show. Bytes of UTF-8 sequences pass through,
// so an accented letter does not equal its other case.
TEST(VekmTextTest, AsciiCaseOnly) {
    EXPECT_EQ(vekm::str_tolower("Content-LENGTH \xC3\x89"), "content-length \xC3\x89");
    EXPECT_EQ(vekm::str_toupper("chunked@[`{z"), "CHUNKED@[`{Z");
    EXPECT_TRUE(vekm::str_case_eq("Content-Length", "content-length"));
    EXPECT_FALSE(vekm::str_case_eq("Content-Length", "content-length "));
    EXPECT_FALSE(vekm::str_case_eq("\xC3\xA9", "\xC3\x89"));
    EXPECT_TRUE(vekm::str_case_eq("", ""));
}

TEST(VekmTextTest, IsspaceBlanksOnlyOrAlsoLineBreaks) {
    // Covers every byte value, including those from 128 up, which may be negative as a char. The
    // codes 10 to 13 are LF, VT, FF and CR; they count as space only when the second argument is
    // false.
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        const bool blank = c == ' ' || c == '\t';
        const bool line = c >= 10 && c <= 13;
        EXPECT_EQ(vekm::isspace(static_cast<char>(c), true), blank);
        EXPECT_EQ(vekm::isspace(static_cast<char>(c), false), blank || line);
    }
}

// The first character decides everything: if it is a blank, blanks go from both ends, otherwise
// even trailing ones stay. Line breaks are not blanks here, so they also shield what stands before
// them, as in " a\r\n".
TEST(VekmTextTest, TrimOnlyTextsThatBeginWithABlank) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"  a b \t", "a b"}, {" 42", "42"},      {"\t\t", ""}, {"", ""},
        {" a\r\n", "a\r\n"}, {"a b  ", "a b  "},  // left as it is: does not begin with a blank
        {"\na ", "\na "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        std::string s = c.in;
        vekm::trim(s);
        EXPECT_EQ(s, c.out);
        // Being const, this copy selects the overload that returns the trimmed text and leaves its
        // argument alone.
        const std::string copy = c.in;
        EXPECT_EQ(vekm::trim(copy), c.out);
        EXPECT_EQ(copy, c.in);
    }
}

// The first CR or LF ends the line, and the run of breaks after it is removed as well.
// "abc\r\n\r\ndef" therefore leaves "def", and the blank line between them is lost, so a caller
// cannot use this to find one. Without a break the whole buffer is taken.
TEST(VekmTextTest, GetFirstLinePopsOneLineAndItsBreaks) {
    struct Case {
        const char* buffer;
        const char* line;
        const char* rest;
    };
    const Case cases[] = {
        {"abc\r\n\r\ndef", "abc", "def"},
        {"abc", "abc", ""},
        {"", "", ""},
        {"\r\nabc\n", "", "abc\n"},
        {"a\rb\nc", "a", "b\nc"},
        {"a\n\n\n", "a", ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n", "HTTP/1.1 200 OK", "Content-Length: 3\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffer);
        std::string buffer = c.buffer;
        EXPECT_EQ(vekm::get_first_line(buffer), c.line);
        EXPECT_EQ(buffer, c.rest);
    }
}

// Leading space is dropped only when a word follows. A buffer of nothing but space stays as it is
// and gives an empty word, so a loop over words must stop on the empty word and not wait for an
// empty buffer.
TEST(VekmTextTest, GetFirstWordKeepsTheEndingBlank) {
    struct Case {
        const char* buffer;
        const char* word;
        const char* rest;
    };
    const Case cases[] = {
        {"  GET /x", "GET", " /x"}, {"word", "word", ""}, {"\t\r\n\v\f", "", "\t\r\n\v\f"}, {"", "", ""},
        {"a\tb", "a", "\tb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.buffer);
        std::string buffer = c.buffer;
        EXPECT_EQ(vekm::get_first_word(buffer), c.word);
        EXPECT_EQ(buffer, c.rest);
    }
}

TEST(VekmPathTest, StandardizePathNarrowAndWide) {
    struct Case {
        const char* in;
        const char* out;
    };
    // Backslashes become slashes, runs of them shrink to one, and "." parts disappear; dots inside
    // names stay. The double separator of a server path shrinks too. A closing slash is kept, but
    // a closing "/." goes together with its slash, so "/." becomes empty while a lone "." stays.
    const Case cases[] = {
        {"C:\\dir\\\\sub\\.\\x.ldimg", "C:/dir/sub/x.ldimg"},
        {"/.", ""},
        {".", "."},
        {"./a/b", "a/b"},
        {".\\\\/a", "a"},
        {"\\\\server\\share", "/server/share"},
        {"/media/usb/", "/media/usb/"},
        {"/media/usb/.", "/media/usb"},
        {"a/./b/./", "a/b/"},
        {".hidden/x.", ".hidden/x."},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(vekm::standardize_path(std::string(c.in)), c.out);
        const std::string in = c.in, out = c.out;
        EXPECT_EQ(vekm::standardize_path(std::wstring(in.begin(), in.end())), std::wstring(out.begin(), out.end()));
    }
}

// A folder and a name are joined by exactly one separator, whether the
// folder (a drive root, say) ends in one or the name starts with one.
TEST(VekmPathTest, JoinPutsExactlyOneSeparatorBetween) {
    // Any number of separators at the joint become one: "//" and "/korvid" meet in a single slash.
    // The folder keeps its own kind of separator, so "E:\" stays a backslash, unlike in
    // standardize_path. An empty folder adds none, or a relative name would turn into one at the
    // root.
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    } cases[] = {
        {"/media/driveR", "korvid/launcher.txt", "/media/driveR/korvid/launcher.txt"},
        {"/media/driveR/", "korvid/launcher.txt", "/media/driveR/korvid/launcher.txt"},
        {"/media/driveR//", "/korvid", "/media/driveR/korvid"},
        {"E:\\", "korvid", "E:\\korvid"},
        {"/", "media", "/media"},
        {"", "a.zip", "a.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
        EXPECT_EQ(vekm::join_path(std::string(c.folder), std::string(c.name)), c.joined);
        // The rows are plain ASCII, so copying char by char is enough to build the wide forms.
        const std::string folder = c.folder, name = c.name, joined = c.joined;
        EXPECT_EQ(vekm::join_path(std::wstring(folder.begin(), folder.end()), std::wstring(name.begin(), name.end())),
                  std::wstring(joined.begin(), joined.end()));
    }
}

TEST(VekmPathTest, FileAndFolderParts) {
    EXPECT_EQ(vekm::get_file_from_path(std::string("/updates/a.zip")), "a.zip");
    EXPECT_EQ(vekm::get_file_from_path(std::string("C:\\x\\y.ldimg")), "y.ldimg");
    // A path that ends in a separator has no file part, so the result is empty and not the last
    // folder's name.
    EXPECT_EQ(vekm::get_file_from_path(std::string("/updates/")), "");
    EXPECT_EQ(vekm::get_file_from_path(std::string("a.zip")), "a.zip");
    EXPECT_EQ(vekm::get_file_from_path(std::string("./a.zip")), "a.zip");

    EXPECT_EQ(vekm::get_file_from_path(std::wstring(L"C:\\x\\\\y.ldimg")), L"y.ldimg");
    EXPECT_EQ(vekm::get_file_from_path(std::wstring(L"./y.ldimg")), L"y.ldimg");
    EXPECT_EQ(vekm::get_file_from_path(std::wstring(L"/media/usb/")), L"");

    // The folder comes back with forward slashes and without a closing one.
    EXPECT_EQ(vekm::get_dir_from_path(std::wstring(L"C:\\x\\y.ldimg")), L"C:/x");
    EXPECT_EQ(vekm::get_dir_from_path(std::wstring(L"/media/usb/disc/a.ldimg")), L"/media/usb/disc");
    EXPECT_EQ(vekm::get_dir_from_path(std::wstring(L"y.ldimg")), L"");
    // A file in the root gives the same empty folder as a bare name, so the result alone does not
    // tell the two apart.
    EXPECT_EQ(vekm::get_dir_from_path(std::wstring(L"/y.ldimg")), L"");
}

}  // namespace
