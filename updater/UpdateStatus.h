#pragma once
// Where one update package stands, as the drawer shows it.

enum UpdateStatus : int {
    UPDATE_STATUS_CHECKING = 0,     // the control file is not loaded yet
    UPDATE_STATUS_UNAVAILABLE = 1,  // up to date
    UPDATE_STATUS_AVAILABLE = 2,    // an update can be started
    UPDATE_STATUS_DOWNLOADING = 3,  // being downloaded or verified
    UPDATE_STATUS_DOWNLOADED = 4,   // extracted; takes effect after a restart
    UPDATE_STATUS_INSTALLING = 5,   // being extracted
    UPDATE_STATUS_INSTALLED = 6,    // never produced by the updater itself
    UPDATE_STATUS_ERROR = 7,        // the last download or install failed
};
