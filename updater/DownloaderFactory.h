#pragma once
// Makes the step-by-step downloads the updater uses (see Downloader.h).
// Stateless.
#include <memory>
#include <string>

#include "updater/IDownloaderFactory.h"
#include "vek/base/VekDeleter.h"

class DownloaderFactory : public IDownloaderFactory, public VekDeleter {
public:
    // Never returns an empty pointer; throws only std::bad_alloc.
    static std::shared_ptr<IDownloaderFactory> CreateInstance();

    // Downloader::CreateInstance with the default stall limit.
    std::shared_ptr<IDownloader> CreateDownloaderInstance(IBlockingStream* output, const std::string& url,
                                                          const std::string& userAgent) override;
    std::shared_ptr<IDownloader> CreateResumableDownloaderInstance(IBlockingStream* output, const std::string& url,
                                                                   const std::string& userAgent,
                                                                   const DownloadOptions& options) override;

    void DeleteInstance() override { delete this; }

private:
    DownloaderFactory() = default;
    ~DownloaderFactory() override = default;
};
