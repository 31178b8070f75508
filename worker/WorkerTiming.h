#pragma once
// How long the worker gives the disc database server. The program always
// uses the defaults; tests shorten them rather than wait a minute for a
// retry.
#include <cstdint>

struct WorkerTiming {
    // An attempt at the ID database not over by then is abandoned, so that a
    // server trickling bytes cannot hold the worker's start-up for long.
    uint32_t idDatabaseAttemptMs = 30000;
    // After a failed attempt the next one starts this long after the
    // failure (or as soon as a drive is added); each further failure doubles
    // the wait, up to idDatabaseRetryMs.
    uint32_t idDatabaseFirstRetryMs = 10000;
    uint32_t idDatabaseRetryMs = 60000;
};
