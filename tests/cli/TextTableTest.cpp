#include "cli/TextTable.h"

#include <gtest/gtest.h>

namespace {

// Widths count characters: a name outside ASCII lines up as well.
TEST(TextTable, LinesUpColumnsByCharacters) {
    TextTable table;
    table.AddRow({"IMAGE", "DISC", "START-UP"});
    table.AddRow({"a.ldimg", "Dragon\xe2\x80\x99s Lair", "yes"});
    table.AddRow({"longer_name.ldimg", "", "no"});
    EXPECT_EQ(table.ToText(),
              "IMAGE              DISC           START-UP\n"
              "a.ldimg            Dragon\xe2\x80\x99s Lair  yes\n"
              "longer_name.ldimg                 no\n");
}

TEST(TextTable, EmptyTableIsNoText) { EXPECT_EQ(TextTable().ToText(), ""); }

}  // namespace
