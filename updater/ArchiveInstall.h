#pragma once
// Puts the files of a zip archive into a folder all at once or not at all:
// the launcher archive onto a Korvid drive, the manager's update into the
// cache folder. A pulled drive, a refused or damaged member, a full disk or
// a stop asked for by the user must never leave a drive's board software
// half old and half new, nor empty files named after members.
//
// How: the archive is tested and extracted into a staging folder inside the
// target folder itself (so on the same drive, and renames are cheap and
// whole): "<folder>/.korvid-staging-<hex>/new". The folder is outside input
// and may change underneath, so the staging folder is made and opened once
// from the target folder, and every extraction, listing and rename below
// them is reached from those open folders without following a link. Then
// every target is checked (no link on the way, nothing but a file where a
// file goes) before anything is touched. Only then a journal of the moves
// (InstallJournal.h) is written into the staging folder and onto the
// device, each existing file is renamed aside into "<staging>/old" and the
// new one renamed into its place; a failure on the way renames everything
// back. The new files are flushed to the device and the journal marked
// committed; a drive's manifest is written last and replaced in one step
// (temporary file and rename), so until the very end the drive claims its
// old version and a drive cut off in the middle is offered the update again.
// A staging folder that a crash, a kill or a pulled drive left behind is
// settled by the next install into that folder or by the worker's next scan
// of the drive (RemoveStale): with a committed journal the install is
// finished, with any other journal every old file is put back; only then
// does the staging folder go.
//
// Threading: Run is made to run on a BackgroundJob's thread; it touches
// nothing but the files and the factory it is given (callable from any
// thread). Nothing else may write below the folder meanwhile: the updater
// holds the drive (IWorker::ReserveDrive).
//
// Errors: Run throws std::runtime_error with the reason, and then the folder
// holds exactly what it held before (apart from stale staging folders,
// which are gone): the zip reader's texts (vek/zip/VekUnzip.h), "Extraction
// stopped" when control asked to stop, "Link in the way of filename inside
// .zip file: <name>", "MkDir failed", "Unable to obtain write access to
// <target>", "Unable to create staging folder", "Unable to move <name> into
// place", "Unable to write the install journal" and "Unable to create
// manifest file".
#include <string>

class IJobControl;
class IUnzipFactory;

class ArchiveInstall {
public:
    // Names starting with this, directly in a target folder, are staging
    // folders.
    static const wchar_t kStagingPrefix[];
    // The drive manifest, relative to the target folder.
    static const wchar_t kManifestPath[];

    struct Request {
        std::wstring archivePath;
        std::wstring folder;
        // Written as kManifestPath once every file is in place; empty: none.
        std::string manifestText;
        // Everything in the folder is removed first (and the folder made if
        // missing): for a folder that holds the archive's files alone.
        bool freshFolder = false;
    };

    static void Run(IUnzipFactory* unzip, const Request& request, IJobControl& control);

    // Settles and removes the staging folders left in folder; links at their
    // names are removed, never followed. Never throws; what cannot be
    // removed stays, and so does a staging folder holding old files that
    // could not be put back.
    static void RemoveStale(const std::wstring& folder);
    // Removes the folder and everything below it without following links.
    // False when something stayed.
    static bool RemoveTree(const std::wstring& folder);
};
