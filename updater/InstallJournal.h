#pragma once
// What an install is about to move, written into its staging folder (and
// onto the device) before the first file is touched, so that a kill or a
// power cut in the middle of the moves never loses a file: the next install
// into the folder, or the next scan of the drive, puts every old file back,
// or, once the moves were committed, finishes the install.
//
// Step i of the plan moves what stands at its target aside to
// "<staging>/old/<i>" (when something stood there) and then
// "<staging>/new/<target>" into its place. Each rename is whole, so which
// of the two names still exists tells how far a step came; the journal only
// needs the plan, and the line "commit" once every new file is on the device.
// The file is outside input when read back (a drive is anyone's): a journal
// that is not whole is taken as no plan, and every move it asks for stays
// below the two folders it is given, never through a link.
//
// Threading: the caller's; nothing is shared. Errors: Write, Commit, Read
// and Undo answer false; PlaceManifest throws "Unable to create manifest file".
#include <string>
#include <vector>

struct vek_tree;

class InstallJournal {
public:
    // In the staging folder.
    static const char kFileName[];
    // A larger file is no journal of this program's.
    static constexpr size_t kMaxFileBytes = 64u << 20;

    struct Step {
        std::string target;  // relative to the install's folder, "/" between names
        bool hadOld = false;
    };

    static std::string NewName(const std::string& target) { return "new/" + target; }
    static std::string OldName(size_t step) { return "old/" + std::to_string(step); }

    std::string Serialize() const;
    // False for text that is not a whole journal.
    static bool Parse(const std::string& text, InstallJournal& journal);

    // Writes the whole journal (uncommitted or not, as it says) and hands it
    // and its folder entry to the device.
    bool Write(vek_tree* staging) const;
    // Adds the commit mark on the device.
    bool Commit(vek_tree* staging);
    // False when there is no whole journal.
    static bool Read(vek_tree* staging, InstallJournal& journal);

    // Puts every old file back, removes the new ones that replaced nothing
    // and the folders the install made (when empty). True when nothing of
    // the old files is left in the staging folder. Running it again after
    // a cut is harmless.
    bool Undo(vek_tree* folder, vek_tree* staging) const;

    // Writes text as the drive manifest below folder in one step: a
    // temporary file on the device, then renamed into place.
    static void PlaceManifest(vek_tree* folder, const std::string& text);

    // Folders the install makes, parents first.
    std::vector<std::string> folders;
    std::vector<Step> steps;
    // Empty: no manifest.
    std::string manifestText;
    bool committed = false;
};
