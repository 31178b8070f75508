// Which member names stay inside the target folder, on every platform.
#include <gtest/gtest.h>

#include "vek/zip/vek_zip.h"

namespace {

// A component of exactly two dots is refused even in "a/../b", which would resolve inside the
// folder, while "..a/b" and "a/.../b" merely contain dots and pass. A lone "/" passes although
// "/etc/x" does not.
TEST(VekZipNames, OnlyNamesInsideTheFolderAreSafe) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"a.txt", true},         {"a/b/c.txt", true},  {"./a", true},        {"a..b", true},
        {"..a/b", true},         {"a/.../b", true},    {"a/b..", true},      {"/", true},
        {"korvid/", true},       {"../a", false},      {"a/../b", false},    {"a/..", false},
        {"..", false},           {"/etc/x", false},    {"a\\b", false},      {"C:x", false},
        {"z:/x", false},         {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.safe, vek_zip_name_is_safe(c.name));
    }
}

}  // namespace
