#pragma once
// One HTTP GET advanced a step per Think, for the updater's tick on the
// window thread: no call waits on the network. States: 0 not connected,
// 1 connecting, 2 connected, 3 request sent and headers awaited, 4 receiving
// the body, 5 complete. Only http:// is fetched; any other URL stays in
// state 0 without an error. The body is read only by its Content-Length, so
// a response without one completes empty.
//
// Errors: Think throws std::runtime_error with "Error connecting to host : "
// and the host; "Error waiting to connect to host"; "StartGet didn't succeed
// in a reasonable amount of time"; "Error trying to get HTTP headers"; "Got
// HTTP result code <code> when trying to GET from URL: <url>"; "Error when
// receiving HTTP stream"; "Unable to write the downloaded data" when the
// output takes fewer bytes than given; kStalled when the server has let the
// stall limit pass without progress while connecting, answering or sending.
// A Think that throws leaves the state as it was; there is no retry: the
// owner drops the object, which closes the connection.
// Threading: created, stepped and dropped on one thread.
#include <cstdint>
#include <memory>
#include <string>

#include "updater/IDownloader.h"
#include "vek/streams/IBlockingStream.h"
#include "vek/streams/INonblockingStream.h"
#include "vek/net/IVekClient.h"
#include "vek/http/IVekHttp.h"
#include "vek/base/VekDeleter.h"

class Downloader : public IDownloader, public VekDeleter {
public:
    static constexpr uint32_t kStallLimitMs = 60000;
    // The most a body step moves.
    static constexpr uint32_t kBlockSize = 4096;
    static const char kStalled[];

    // output is not owned: the caller keeps it alive until the download is
    // dropped. Does no network work. Never returns an empty pointer.
    static std::shared_ptr<IDownloader> CreateInstance(IBlockingStream* output, const std::string& url,
                                                       const std::string& userAgent,
                                                       uint32_t stallLimitMs = kStallLimitMs);

    void Think() override;
    uint64_t GetTotalByteCount() override { return totalBytes_; }
    uint64_t GetReceivedByteCount() override { return receivedBytes_; }
    // 0 to 5, as above.
    int32_t GetState() const { return state_; }
    // State 5, also for a response without Content-Length (total 0).
    bool IsComplete() override { return state_ == 5; }

    void DeleteInstance() override { delete this; }

private:
    Downloader(IBlockingStream* output, const std::string& url, const std::string& userAgent,
               uint32_t stallLimitMs);
    ~Downloader() override = default;

    void Connect();
    void WaitConnect();
    void SendRequest();
    void ReadHeaders();
    void ReceiveBlock();
    void Progress();
    void CheckStall() const;

    int32_t state_ = 0;
    std::shared_ptr<IVekClient> client_;
    // Declared before http_, which reads it, so that it goes after.
    std::shared_ptr<INonblockingStream> stream_;
    std::shared_ptr<IVekHttp> http_;
    IBlockingStream* output_;
    std::string url_;
    std::string host_;
    uint32_t port_ = 80;
    std::string path_;
    std::string userAgent_;
    uint64_t totalBytes_ = 0;
    uint64_t receivedBytes_ = 0;
    uint32_t stallLimitMs_;
    // Clock value of the last step that moved the download on.
    uint32_t lastProgress_ = 0;
};
