#include "updater/ArchiveInstall.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "contracts/IUnzipFactory.h"
#include "updater/IJobControl.h"
#include "updater/InstallJournal.h"
#include "vek/files/VekFileFinderFactory.h"
#include "vek/files/vek_file.h"
#include "vek/text/vekm_utf8.h"
#include "vek/threads/VekTimerUtil.h"
#include "vek/zip/IVekZipNotify.h"

const wchar_t ArchiveInstall::kStagingPrefix[] = L".korvid-staging-";
const wchar_t ArchiveInstall::kManifestPath[] = L"korvid/manifest.json.txt";

namespace {

const char kStopped[] = "Extraction stopped";
// Shares of the whole progress: testing, extracting, then moving into place.
constexpr double kTestShare = 0.45;
constexpr double kExtractShare = 0.45;

using Tree = std::unique_ptr<vek_tree, void (*)(vek_tree*)>;
Tree Hold(vek_tree* tree) { return Tree(tree, vek_tree_close); }

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && (folder.back() == L'/' || folder.back() == L'\\')) return folder + name;
    return folder + L"/" + name;
}

std::string Utf8(const std::wstring& text) {
    std::string out;
    vekm::ToUTF8(out, vekm::str_conv_vek(text));
    return out;
}

std::string JoinRel(const std::string& parent, const std::string& name) {
    return parent.empty() ? name : parent + "/" + name;
}

Tree OpenFolder(const std::wstring& folder) { return Hold(vek_tree_open(Utf8(folder))); }

struct Entry {
    std::wstring name;
    bool folder;
};

// The entries of one folder, read whole before anything below is changed.
std::vector<Entry> List(const std::wstring& folder) {
    std::vector<Entry> entries;
    auto finder = VekFileFinderFactory::CreateInstance();
    for (auto e = finder->StartFileFind(folder); e; e = finder->NextFileFind()) {
        entries.push_back({e->GetName(), e->IsDirectory()});
    }
    return entries;
}

bool IsRealFolder(const std::wstring& path) { return !vek_is_link(path) && !vek_can_replace(path); }

bool IsStagingName(const std::string& name) {
    const std::string prefix = Utf8(ArchiveInstall::kStagingPrefix);
    return name.compare(0, prefix.size(), prefix) == 0;
}

// Maps the testing and writing passes onto the job's progress and passes a
// stop on to the zip reader.
class ZipProgress : public IVekZipNotify {
public:
    ZipProgress(IJobControl& control, double base, double share) : control_(control), base_(base), share_(share) {}
    bool OnZipProgress(uint32_t, uint64_t done, uint64_t total) override {
        if (total > 0) control_.SetProgress(base_ + share_ * static_cast<double>(done) / static_cast<double>(total));
        return !control_.ShouldStop();
    }

private:
    IJobControl& control_;
    double base_;
    double share_;
};

// The staged files and folders, relative to the staging root, "/" between
// names, parents before children.
struct StagedTree {
    std::vector<std::string> folders;
    std::vector<std::string> files;
};

void Collect(vek_tree* staged, const std::string& relative, StagedTree& tree) {
    std::vector<vek_tree_entry> entries;
    if (!vek_tree_list(staged, relative, entries)) throw std::runtime_error("Unable to create staging folder");
    for (const vek_tree_entry& e : entries) {
        const std::string rel = JoinRel(relative, e.name);
        if (e.kind == VEK_TREE_KIND_FOLDER) {
            tree.folders.push_back(rel);
            Collect(staged, rel, tree);
        } else if (e.kind == VEK_TREE_KIND_FILE) {
            tree.files.push_back(rel);
        } else {
            // The reader never makes links; one here was put by someone else.
            throw std::runtime_error("Link in the way of filename inside .zip file: " + rel);
        }
    }
}

// Every name on the way from the folder to the target must be a real folder
// or nothing yet, and the target itself nothing, a file or a link (which a
// rename replaces without following).
void CheckTarget(vek_tree* folder, const std::wstring& folderPath, const std::string& rel, bool isFolder) {
    size_t slash = 0;
    for (;;) {
        slash = rel.find('/', slash);
        const bool last = slash == std::string::npos;
        const std::string part = last ? rel : rel.substr(0, slash);
        const vek_tree_kind kind = vek_tree_kind_of(folder, part);
        if (kind == VEK_TREE_KIND_LINK)
            throw std::runtime_error("Link in the way of filename inside .zip file: " + rel);
        if (!last || isFolder) {
            if (kind != VEK_TREE_KIND_NONE && kind != VEK_TREE_KIND_FOLDER) throw std::runtime_error("MkDir failed");
        } else if (kind != VEK_TREE_KIND_NONE && kind != VEK_TREE_KIND_FILE) {
            throw std::runtime_error("Unable to obtain write access to " +
                                     Utf8(Join(folderPath, vekm::FromUTF8ExW(part))));
        }
        if (last) return;
        ++slash;
    }
}

// A staging folder made anew in folder, with its "new" and "old" inside,
// all reached from folder without following a link.
std::string NewStagingFolder(vek_tree* folder) {
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        const uint32_t n = VekTimerUtil::RefreshTimer() * 2654435761u + counter.fetch_add(1) * 40503u;
        char hex[9];
        for (int i = 0; i < 8; ++i) hex[i] = "0123456789abcdef"[(n >> (28 - 4 * i)) & 0xF];
        hex[8] = 0;
        const std::string name = Utf8(ArchiveInstall::kStagingPrefix) + hex;
        if (vek_tree_kind_of(folder, name) != VEK_TREE_KIND_NONE) continue;
        Tree staging = Hold(vek_tree_open_folder(folder, name, true));
        if (staging && vek_tree_mkdirs(staging.get(), "new") == VEK_TREE_DONE &&
            vek_tree_mkdirs(staging.get(), "old") == VEK_TREE_DONE) {
            return name;
        }
        break;
    }
    throw std::runtime_error("Unable to create staging folder");
}

// Removes relative below folder and everything under it, links as links.
bool RemoveTreeAt(vek_tree* folder, const std::string& relative) {
    if (vek_tree_kind_of(folder, relative) != VEK_TREE_KIND_FOLDER) {
        return vek_tree_delete(folder, relative) == VEK_TREE_DONE;
    }
    bool whole = true;
    std::vector<vek_tree_entry> entries;
    vek_tree_list(folder, relative, entries);
    for (const vek_tree_entry& e : entries) whole = RemoveTreeAt(folder, JoinRel(relative, e.name)) && whole;
    return vek_tree_rmdir(folder, relative) == VEK_TREE_DONE && whole;
}

// What an install cut short left in the staging folder name: with a journal
// the install is finished (committed) or undone first. False when the
// staging folder must stay, because it still holds what the drive needs.
bool SettleStaging(vek_tree* folder, const std::string& name) {
    Tree staging = Hold(vek_tree_open_folder(folder, name, false));
    InstallJournal journal;
    if (!staging || !InstallJournal::Read(staging.get(), journal)) return true;
    if (journal.committed) {
        if (journal.manifestText.empty()) return true;
        try {
            InstallJournal::PlaceManifest(folder, journal.manifestText);
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }
    return journal.Undo(folder, staging.get());
}

// Ends an install that failed: staging is removed unless it still holds
// old files that could not be put back.
void DropStaging(vek_tree* folder, const std::string& name) {
    if (SettleStaging(folder, name)) RemoveTreeAt(folder, name);
}

// Renames the staged files into place following a journal written first,
// so that a kill at any point is finished or undone by the next start.
class Mover {
public:
    Mover(vek_tree* folder, vek_tree* staging, IJobControl& control)
        : folder_(folder), staging_(staging), control_(control) {}

    void Plan(const StagedTree& tree, const std::string& manifestText) {
        journal_.manifestText = manifestText;
        std::vector<std::string> wanted = tree.folders;
        if (!manifestText.empty()) wanted.push_back(ParentOf(Utf8(ArchiveInstall::kManifestPath)));
        for (const std::string& rel : wanted) {
            if (vek_tree_kind_of(folder_, rel) != VEK_TREE_KIND_NONE) continue;
            if (std::find(journal_.folders.begin(), journal_.folders.end(), rel) == journal_.folders.end())
                journal_.folders.push_back(rel);
        }
        for (const std::string& rel : tree.files) {
            journal_.steps.push_back({rel, vek_tree_kind_of(folder_, rel) != VEK_TREE_KIND_NONE});
        }
        if (!journal_.Write(staging_)) throw std::runtime_error("Unable to create staging folder");
    }

    void Run() {
        for (const std::string& rel : journal_.folders) {
            if (!Hold(vek_tree_open_folder(folder_, rel, true))) throw std::runtime_error("MkDir failed");
        }
        const size_t n = journal_.steps.size();
        for (size_t i = 0; i < n; ++i) {
            const InstallJournal::Step& step = journal_.steps[i];
            if (step.hadOld) Move(staging_, InstallJournal::OldName(i), folder_, step.target, step.target);
            Progress(2 * i + 1, 2 * n + 2);
            Move(folder_, step.target, staging_, InstallJournal::NewName(step.target), step.target);
            Progress(2 * i + 2, 2 * n + 2);
        }
        FlushPlaced();
        if (!journal_.Commit(staging_)) throw std::runtime_error("Unable to write the install journal");
        Progress(1, 1);
        if (!journal_.manifestText.empty()) InstallJournal::PlaceManifest(folder_, journal_.manifestText);
    }

    // After a failure: back to the old files. The journal goes back to
    // uncommitted first, so that a cut during the undo is not finished.
    void Undo() {
        if (journal_.committed) {
            journal_.committed = false;
            if (!journal_.Write(staging_)) return;
        }
        journal_.Undo(folder_, staging_);
    }

private:
    static std::string ParentOf(const std::string& rel) {
        const size_t slash = rel.rfind('/');
        return slash == std::string::npos ? std::string() : rel.substr(0, slash);
    }

    void Move(vek_tree* to, const std::string& toRel, vek_tree* from, const std::string& fromRel,
              const std::string& name) {
        if (vek_tree_move(to, toRel, from, fromRel) != VEK_TREE_DONE)
            throw std::runtime_error("Unable to move " + name + " into place");
    }

    void Progress(size_t done, size_t total) {
        control_.SetProgress(kTestShare + kExtractShare +
                             (1 - kTestShare - kExtractShare) * static_cast<double>(done) / total);
    }

    // "Updated" means on the device: the new files and the names of every
    // folder a rename touched, before the commit mark and the manifest.
    void FlushPlaced() {
        std::vector<std::string> parents;
        for (const InstallJournal::Step& step : journal_.steps) {
            if (!vek_tree_flush(folder_, step.target))
                throw std::runtime_error("Unable to move " + step.target + " into place");
            const std::string parent = ParentOf(step.target);
            if (std::find(parents.begin(), parents.end(), parent) == parents.end()) parents.push_back(parent);
        }
        // Folders: best effort, as some file systems refuse flushing one.
        for (const std::string& parent : parents) vek_tree_flush(folder_, parent);
        vek_tree_flush(folder_, std::string());
        vek_tree_flush(staging_, "old");
        vek_tree_flush(staging_, "new");
    }

    vek_tree* folder_;
    vek_tree* staging_;
    IJobControl& control_;
    InstallJournal journal_;
};

void ClearFolder(const std::wstring& folder) {
    if (vek_is_link(folder)) vek_delete(folder);
    if (IsRealFolder(folder) && !ArchiveInstall::RemoveTree(folder)) {
        throw std::runtime_error("Unable to obtain write access to " + Utf8(folder));
    }
    if (!vek_mkdir(folder)) throw std::runtime_error("MkDir failed");
}

void Extract(IUnzipFactory* unzip, const std::wstring& archivePath, vek_tree* into, const std::wstring& intoPath,
             IJobControl& control) {
    std::shared_ptr<IUnzip> archive = unzip->CreateUnzipInstance(archivePath);
    ZipProgress testing(control, 0, kTestShare);
    // A damaged archive is refused before a single file is written.
    archive->TestAll(&testing);
    ZipProgress writing(control, kTestShare, kExtractShare);
    archive->ExtractAllInto(into, intoPath, &writing);
}

void Install(IUnzipFactory* unzip, const ArchiveInstall::Request& request, vek_tree* folder,
             const std::string& stagingName, IJobControl& control) {
    // Opened once: a name swapped for a link underneath cannot lead the
    // extraction or a move anywhere else.
    Tree staging = Hold(vek_tree_open_folder(folder, stagingName, false));
    Tree staged = Hold(staging ? vek_tree_open_folder(staging.get(), "new", false) : nullptr);
    if (!staged) throw std::runtime_error("Unable to create staging folder");
    Extract(unzip, request.archivePath, staged.get(),
            Join(Join(request.folder, vekm::FromUTF8ExW(stagingName)), L"new"), control);
    StagedTree tree;
    Collect(staged.get(), std::string(), tree);
    for (const std::string& rel : tree.folders) CheckTarget(folder, request.folder, rel, true);
    for (const std::string& rel : tree.files) CheckTarget(folder, request.folder, rel, false);
    // The last moment a stop leaves the folder untouched; the renames
    // that follow are quick and run to their end.
    if (control.ShouldStop()) throw std::runtime_error(kStopped);
    Mover mover(folder, staging.get(), control);
    mover.Plan(tree, request.manifestText);
    try {
        mover.Run();
    } catch (...) {
        mover.Undo();
        throw;
    }
}

}  // namespace

void ArchiveInstall::Run(IUnzipFactory* unzip, const Request& request, IJobControl& control) {
    if (request.freshFolder) {
        ClearFolder(request.folder);
    } else {
        // As the zip reader does: a missing target folder is made.
        vek_mkdir(request.folder);
    }
    RemoveStale(request.folder);
    Tree folder = OpenFolder(request.folder);
    if (!folder) throw std::runtime_error("Unable to create staging folder");
    const std::string staging = NewStagingFolder(folder.get());
    try {
        Install(unzip, request, folder.get(), staging, control);
    } catch (...) {
        DropStaging(folder.get(), staging);
        throw;
    }
    RemoveTreeAt(folder.get(), staging);
}

void ArchiveInstall::RemoveStale(const std::wstring& folder) {
    Tree tree = OpenFolder(folder);
    std::vector<vek_tree_entry> entries;
    if (!tree || !vek_tree_list(tree.get(), std::string(), entries)) return;
    for (const vek_tree_entry& e : entries) {
        if (!IsStagingName(e.name)) continue;
        // A link at a staging name goes itself, never what it points to;
        // a staging folder with a journal is settled before it goes.
        if (e.kind != VEK_TREE_KIND_FOLDER) {
            vek_tree_delete(tree.get(), e.name);
        } else {
            DropStaging(tree.get(), e.name);
        }
    }
}

bool ArchiveInstall::RemoveTree(const std::wstring& folder) {
    // A link in the folder's place goes itself; what it points to stays.
    if (vek_is_link(folder)) return vek_delete(folder);
    bool whole = true;
    for (const Entry& e : List(folder)) {
        if (e.name == L"." || e.name == L"..") continue;
        const std::wstring path = Join(folder, e.name);
        if (e.folder && !vek_is_link(path)) {
            whole = RemoveTree(path) && whole;
        } else {
            whole = vek_delete(path) && whole;
        }
    }
    return vek_rmdir(folder) && whole;
}
