#include "updater/ArchiveInstall.h"

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "contracts/IUnzipFactory.h"
#include "updater/IJobControl.h"
#include "vek/files/VekFileFinderFactory.h"
#include "vek/files/vek_file.h"
#include "vek/streams/FileReplacer.h"
#include "vek/text/vekm_utf8.h"
#include "vek/threads/VekTimerUtil.h"
#include "vek/zip/IVekZipNotify.h"

const wchar_t ArchiveInstall::kStagingPrefix[] = L".korvid-staging-";
const wchar_t ArchiveInstall::kManifestPath[] = L"korvid/manifest.json.txt";

namespace {

const char kStopped[] = "Extraction stopped";
const wchar_t kTempSuffix[] = L".tmp";
// Shares of the whole progress: testing, extracting, then moving into place.
constexpr double kTestShare = 0.45;
constexpr double kExtractShare = 0.45;

std::wstring Join(const std::wstring& folder, const std::wstring& name) {
    if (!folder.empty() && (folder.back() == L'/' || folder.back() == L'\\')) return folder + name;
    return folder + L"/" + name;
}

// For messages only.
std::string Narrow(const std::wstring& text) {
    std::string out;
    vekm::ToUTF8(out, vekm::str_conv_vek(text));
    return out;
}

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

bool Present(const std::wstring& path) { return vek_is_link(path) || !vek_can_replace(path) || vek_file_exists(path); }

// A folder (not a link to one) stands at path.
bool IsRealFolder(const std::wstring& path) { return !vek_is_link(path) && !vek_can_replace(path); }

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
    std::vector<std::wstring> folders;
    std::vector<std::wstring> files;
};

void Collect(const std::wstring& root, const std::wstring& relative, StagedTree& tree) {
    const std::wstring here = relative.empty() ? root : Join(root, relative);
    for (const Entry& e : List(here)) {
        const std::wstring rel = relative.empty() ? e.name : relative + L"/" + e.name;
        // The reader never makes links; one here was put by someone else.
        if (vek_is_link(Join(root, rel)))
            throw std::runtime_error("Link in the way of filename inside .zip file: " + Narrow(rel));
        if (e.folder) {
            tree.folders.push_back(rel);
            Collect(root, rel, tree);
        } else {
            tree.files.push_back(rel);
        }
    }
}

// Every name on the way from the folder to the target must be a real folder
// or nothing yet, and the target itself nothing, a file or a link (which a
// rename replaces without following).
void CheckTarget(const std::wstring& folder, const std::wstring& rel, bool isFolder) {
    size_t slash = 0;
    for (;;) {
        slash = rel.find(L'/', slash);
        const bool last = slash == std::wstring::npos;
        const std::wstring part = last ? rel : rel.substr(0, slash);
        const std::wstring path = Join(folder, part);
        const bool wantFolder = !last || isFolder;
        if (vek_is_link(path)) throw std::runtime_error("Link in the way of filename inside .zip file: " + Narrow(rel));
        if (wantFolder) {
            if (vek_can_replace(path) && Present(path)) throw std::runtime_error("MkDir failed");
        } else if (!vek_can_replace(path)) {
            throw std::runtime_error("Unable to obtain write access to " + Narrow(path));
        }
        if (last) return;
        ++slash;
    }
}

std::wstring NewStagingFolder(const std::wstring& folder) {
    static std::atomic<uint32_t> counter{0};
    for (int attempt = 0; attempt < 16; ++attempt) {
        const uint32_t n = VekTimerUtil::RefreshTimer() * 2654435761u + counter.fetch_add(1) * 40503u;
        wchar_t hex[9];
        for (int i = 0; i < 8; ++i) hex[i] = L"0123456789abcdef"[(n >> (28 - 4 * i)) & 0xF];
        hex[8] = 0;
        const std::wstring path = Join(folder, std::wstring(ArchiveInstall::kStagingPrefix) + hex);
        if (Present(path)) continue;
        if (vek_mkdir(path) && IsRealFolder(path) && vek_mkdir(Join(path, L"new")) && vek_mkdir(Join(path, L"old"))) {
            return path;
        }
        ArchiveInstall::RemoveTree(path);
        break;
    }
    throw std::runtime_error("Unable to create staging folder");
}

// The renames made so far, undone in reverse order on failure.
class MoveJournal {
public:
    MoveJournal(const std::wstring& folder, const std::wstring& staging) : folder_(folder), staging_(staging) {}

    void MakeFolder(const std::wstring& rel) {
        const std::wstring path = Join(folder_, rel);
        if (IsRealFolder(path)) return;
        if (!vek_mkdir(path)) throw std::runtime_error("MkDir failed");
        created_.push_back(path);
    }

    void PlaceFile(const std::wstring& rel) {
        const std::wstring target = Join(folder_, rel);
        Step step{target, std::wstring(), false};
        if (vek_is_link(target) || vek_file_exists(target)) {
            step.backup = Join(Join(staging_, L"old"), std::to_wstring(steps_.size()));
            if (!vek_move(step.backup, target))
                throw std::runtime_error("Unable to move " + Narrow(rel) + " into place");
        }
        steps_.push_back(step);
        if (!vek_move(target, Join(Join(staging_, L"new"), rel))) {
            throw std::runtime_error("Unable to move " + Narrow(rel) + " into place");
        }
        steps_.back().placed = true;
    }

    // Puts every old file back and removes the folders made. Best effort:
    // this runs after a failure, and may meet the same broken drive.
    void Undo() {
        for (auto it = steps_.rbegin(); it != steps_.rend(); ++it) {
            if (it->placed) vek_delete(it->target);
            if (!it->backup.empty()) vek_move(it->target, it->backup);
        }
        for (auto it = created_.rbegin(); it != created_.rend(); ++it) vek_rmdir(*it);
        steps_.clear();
        created_.clear();
    }

private:
    struct Step {
        std::wstring target;
        std::wstring backup;  // empty: nothing stood at the target
        bool placed;
    };

    std::wstring folder_;
    std::wstring staging_;
    std::vector<Step> steps_;
    std::vector<std::wstring> created_;
};

void ClearFolder(const std::wstring& folder) {
    if (vek_is_link(folder)) vek_delete(folder);
    if (IsRealFolder(folder) && !ArchiveInstall::RemoveTree(folder)) {
        throw std::runtime_error("Unable to obtain write access to " + Narrow(folder));
    }
    if (!vek_mkdir(folder)) throw std::runtime_error("MkDir failed");
}

void Extract(IUnzipFactory* unzip, const std::wstring& archivePath, const std::wstring& into, IJobControl& control) {
    std::shared_ptr<IUnzip> archive = unzip->CreateUnzipInstance(archivePath);
    ZipProgress testing(control, 0, kTestShare);
    // A damaged archive is refused before a single file is written.
    archive->TestAll(&testing);
    ZipProgress writing(control, kTestShare, kExtractShare);
    archive->ExtractAll(into, &writing);
}

void MoveIntoPlace(const ArchiveInstall::Request& request, const std::wstring& staging, const StagedTree& tree,
                   IJobControl& control) {
    MoveJournal journal(request.folder, staging);
    try {
        for (const std::wstring& rel : tree.folders) journal.MakeFolder(rel);
        for (size_t i = 0; i < tree.files.size(); ++i) {
            journal.PlaceFile(tree.files[i]);
            control.SetProgress(kTestShare + kExtractShare +
                                (1 - kTestShare - kExtractShare) * static_cast<double>(i + 1) / tree.files.size());
        }
        if (!request.manifestText.empty()) {
            const std::wstring manifest = Join(request.folder, ArchiveInstall::kManifestPath);
            journal.MakeFolder(L"korvid");
            if (FileReplacer::Replace(manifest, manifest + kTempSuffix, request.manifestText) !=
                FileReplacer::Result::Done) {
                throw std::runtime_error("Unable to create manifest file");
            }
        }
    } catch (...) {
        journal.Undo();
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
    const std::wstring staging = NewStagingFolder(request.folder);
    try {
        const std::wstring staged = Join(staging, L"new");
        Extract(unzip, request.archivePath, staged, control);
        StagedTree tree;
        Collect(staged, std::wstring(), tree);
        for (const std::wstring& rel : tree.folders) CheckTarget(request.folder, rel, true);
        for (const std::wstring& rel : tree.files) CheckTarget(request.folder, rel, false);
        // The last moment a stop leaves the folder untouched; the renames
        // that follow are quick and run to their end.
        if (control.ShouldStop()) throw std::runtime_error(kStopped);
        MoveIntoPlace(request, staging, tree, control);
    } catch (...) {
        RemoveTree(staging);
        throw;
    }
    RemoveTree(staging);
}

void ArchiveInstall::RemoveStale(const std::wstring& folder) {
    const std::wstring prefix = kStagingPrefix;
    for (const Entry& e : List(folder)) {
        if (e.name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::wstring path = Join(folder, e.name);
        if (vek_is_link(path) || !e.folder) {
            vek_delete(path);
        } else {
            RemoveTree(path);
        }
    }
}

bool ArchiveInstall::RemoveTree(const std::wstring& folder) {
    // A link in the folder's place goes itself; what it points to stays.
    if (vek_is_link(folder)) return vek_delete(folder);
    bool whole = true;
    for (const Entry& e : List(folder)) {
        const std::wstring path = Join(folder, e.name);
        if (e.folder && !vek_is_link(path)) {
            whole = RemoveTree(path) && whole;
        } else {
            whole = vek_delete(path) && whole;
        }
    }
    return vek_rmdir(folder) && whole;
}
