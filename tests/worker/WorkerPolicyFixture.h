#pragma once
// A worker over one scanned drive whose policy the test changes in memory,
// the way the window does, before it saves.
#include <string>

#include "DiscImageFixtures.h"
#include "WorkerFixture.h"

namespace korvid_test {

class WorkerPolicyFixture : public WorkerFixture {
protected:
    // A drive "d" with one image, scanned, its policy changed in memory the
    // way the window changes it.
    DriveInfo StartWithEditedDrive() {
        MakeDrive("d");
        WriteImageV2(dir.file("d/disc/a.ldimg"), "{}");
        StartWorker({"d"});
        DriveInfo drive = WaitForDrive("d");
        EditPolicy(drive);
        return drive;
    }
    static void EditPolicy(const DriveInfo& drive) {
        PolicyEntryMap entries = drive.policy->GetAllEntries();
        for (auto& entry : entries) entry.second.instantSeeking = !entry.second.instantSeeking;
        drive.policy->SetAllEntries(entries);
    }
    std::string PolicyFile(const std::string& drive) {
        return ReadFileBytes(dir.file(drive + "/disc/policy.json.txt"));
    }
};

}  // namespace korvid_test
