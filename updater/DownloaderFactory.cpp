/*
 * Hands the updater its downloads through an interface, passing each request on to Downloader with
 * the default stall limit.
 */
#include "updater/DownloaderFactory.h"

#include "updater/Downloader.h"

std::shared_ptr<IDownloaderFactory> DownloaderFactory::CreateInstance() {
    // The destructor is private, so shared_ptr's own delete would not compile here.
    return std::shared_ptr<IDownloaderFactory>(new DownloaderFactory(), VekDeleter::deleter());
}

std::shared_ptr<IDownloader> DownloaderFactory::CreateDownloaderInstance(IBlockingStream* output,
                                                                         const std::string& url,
                                                                         const std::string& userAgent) {
    // This overload uses default DownloadOptions: it starts at byte 0, sends no Range header and
    // sets no practical size bound.
    return Downloader::CreateInstance(output, url, userAgent);
}

std::shared_ptr<IDownloader> DownloaderFactory::CreateResumableDownloaderInstance(IBlockingStream* output,
                                                                                  const std::string& url,
                                                                                  const std::string& userAgent,
                                                                                  const DownloadOptions& options) {
    return Downloader::CreateInstance(output, url, userAgent, options);
}
