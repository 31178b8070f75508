// The journal of an install's moves as read back from a drive: only a whole
// journal is a plan, and only a whole commit line commits it.
#include <gtest/gtest.h>

#include <string>

#include "updater/InstallJournal.h"

namespace {

InstallJournal Sample() {
    InstallJournal journal;
    journal.manifestText = "{\"version\": 1}\n";
    journal.folders = {"korvid/bin"};
    // The second target holds a line feed and blanks, which would break a line-based record if
    // written raw, and the two hadOld values differ so that mixed-up steps show.
    journal.steps = {{"korvid/launcher.bin", true}, {"korvid/name with\nbreak and blank", false}};
    return journal;
}

TEST(InstallJournalTest, ReadsBackExactlyWhatItWrites) {
    for (bool committed : {false, true}) {
        InstallJournal written = Sample();
        written.committed = committed;
        InstallJournal read;
        ASSERT_TRUE(InstallJournal::Parse(written.Serialize(), read));
        EXPECT_EQ(read.manifestText, written.manifestText);
        EXPECT_EQ(read.folders, written.folders);
        // Stops the test on a wrong count, because the lines below index into steps.
        ASSERT_EQ(read.steps.size(), 2u);
        EXPECT_EQ(read.steps[1].target, "korvid/name with\nbreak and blank");
        EXPECT_FALSE(read.steps[1].hadOld);
        EXPECT_TRUE(read.steps[0].hadOld);
        EXPECT_EQ(read.committed, committed);
    }
}

TEST(InstallJournalTest, WhatIsNotWholeIsNoPlanAndNoCommit) {
    // The sample is not committed, so a row ends up committed only through the text it appends.
    const std::string whole = Sample().Serialize();
    struct Row {
        const char* name;
        std::string text;
        bool parses;
        bool committed;
    } rows[] = {
        {"cut before its end", whole.substr(0, whole.size() - 4), false, false},
        {"cut in the middle of a line", whole.substr(0, 40), false, false},
        {"empty", "", false, false},
        {"commit cut short", whole + "comm", true, false},
        {"commit", whole + "commit\n", true, true},
        {"something after the commit", whole + "commit\nstep 1 61\n", false, false},
        {"a name not in hexadecimal", "korvid-install-journal 1\nmanifest \nstep 1 zz\nend\n", false, false},
        {"an unknown line", "korvid-install-journal 1\nmanifest \nrm -rf\nend\n", false, false},
        {"another header", "journal 2\nmanifest \nend\n", false, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // A fresh journal for each row, so a commit read from one row cannot show up in the next.
        InstallJournal read;
        EXPECT_EQ(InstallJournal::Parse(r.text, read), r.parses);
        // Checked after a refused text too: in "something after the commit" a whole commit line
        // comes before the stray step, yet committed must still read false.
        EXPECT_EQ(read.committed, r.committed);
    }
}

}  // namespace
