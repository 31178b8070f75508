#pragma once
// How long the worker gives the update server and the disc database server. The program always
// uses the defaults; tests shorten them rather than wait a minute for a
// retry.
#include <cstdint>

struct WorkerTiming {
    // The start-up fetch of the update control file gives up its download
    // after this long, however steadily bytes arrive, and goes on with the
    // cached control file.
    uint32_t controlFileDeadlineMs = 60000;
    // An attempt at the ID database not over by then is abandoned, so that a
    // server trickling bytes cannot hold the worker's start-up for long.
    uint32_t idDatabaseAttemptMs = 30000;
    // After a failed attempt the next one starts this long after the
    // failure (or as soon as a drive is added); each further failure doubles
    // the wait, up to idDatabaseRetryMs.
    uint32_t idDatabaseFirstRetryMs = 10000;
    uint32_t idDatabaseRetryMs = 60000;
    // Drive roots are listed again this often, and also at once when the
    // system says a volume came or went. Tests that must see the system's
    // notice alone at work set it far beyond their wait.
    uint32_t driveScanIntervalMs = 2000;
    // Whether to listen for the system's notice at all; the arrival
    // benchmark turns it off to measure the poll alone.
    bool listenForVolumes = true;
};
