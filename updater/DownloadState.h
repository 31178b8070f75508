#pragma once
// One download of an update package in progress: the transfer, the file in
// the cache folder that receives it, and what the control file says the
// file must be. Copied into the updater state and worked on in place there.
#include <cstdint>
#include <memory>
#include <string>

#include "updater/BackgroundJob.h"
#include "updater/IDownloader.h"
#include "vek/streams/IBlockingStream.h"

enum DownloadStateValue : int32_t {
    DOWNLOAD_TRANSFERRING = 0,
    DOWNLOAD_TRANSFERRED = 1,  // complete, not yet verified
    DOWNLOAD_VERIFIED = 2,
    DOWNLOAD_FAILED = 3,
};

struct DownloadState {
    // Released (and the view cleared) once the transfer is complete.
    std::shared_ptr<IDownloader> downloader;
    IDownloader* downloaderView = nullptr;
    std::wstring filePath;
    // Released (and the view cleared) once verification has ended.
    std::shared_ptr<IBlockingStream> file;
    IBlockingStream* fileView = nullptr;
    int32_t state = DOWNLOAD_TRANSFERRING;
    // Hexadecimal SHA-512 text and byte count from the control file section.
    std::string expectedSha512;
    int64_t expectedLength = 0;
    // Resuming (DownloadResume.h): the entry's URL, the record beside the
    // file (empty: none is kept), and the validator the record holds.
    std::string url;
    std::wstring resumePath;
    std::string savedValidator;
    // The record on disk describes the file: an interrupted transfer can go
    // on from what the file holds.
    bool resumable = false;
    // Set on a failure that leaves the file and its record for a later
    // attempt instead of removing them.
    bool keepPartial = false;
    // Checks length and digest off the window thread while state is 1.
    std::shared_ptr<BackgroundJob> verification;
};
