#pragma once
// Makes step-by-step downloads, so that the updater can be handed another
// source of them. Stateless.
#include <memory>
#include <string>

#include "updater/DownloadOptions.h"
#include "updater/IDownloader.h"
#include "vek/streams/IBlockingStream.h"

class IDownloaderFactory {
public:
    // output is not owned: the caller keeps it alive until the download is
    // dropped. Does no network work.
    virtual std::shared_ptr<IDownloader> CreateDownloaderInstance(IBlockingStream* output, const std::string& url,
                                                                  const std::string& userAgent) = 0;
    // The same, resuming and bounded as options say (see DownloadOptions.h).
    virtual std::shared_ptr<IDownloader> CreateResumableDownloaderInstance(IBlockingStream* output,
                                                                           const std::string& url,
                                                                           const std::string& userAgent,
                                                                           const DownloadOptions& options) = 0;

    virtual ~IDownloaderFactory() = default;
};
