#pragma once
// One HTTP GET advanced a step per Think, for the updater's tick on the
// window thread: no call waits on the network, and the host name is looked
// up on a thread of its own while state 0 polls for it. States: 0 not
// connected (looking up the name), 1 connecting, 2 connected, 3 request sent
// and headers awaited, 4 receiving the body, 5 complete. Only http:// is
// fetched; any other URL stays in state 0 without an error. The body is read
// only by its Content-Length, so a response without one completes empty.
//
// A body step moves what has arrived, in blocks, until nothing more is
// waiting or the step has moved kSliceBytes or spent kSliceMs: fast enough to
// keep up with the network, short enough to keep the window answering.
//
// Resuming (DownloadOptions): the request asks for the bytes after the ones
// the output holds, guarded by the validator (Range and If-Range). A 206
// answer that starts exactly there is appended; a 200 answer (the server
// ignores ranges, or its file changed) is written from byte 0 over an emptied
// output; a 206 starting anywhere else, or a 416, starts the download over
// without a range on a new connection. The counts always cover the whole
// file, so a resumed download's progress starts where it stopped.
//
// Errors: Think throws std::runtime_error with "Error connecting to host : "
// and the host; "Error waiting to connect to host"; "StartGet didn't succeed
// in a reasonable amount of time"; "Error trying to get HTTP headers"; "Got
// HTTP result code <code> when trying to GET from URL: <url>"; "Error when
// receiving HTTP stream"; "Unable to write the downloaded data" when the
// output takes fewer bytes than given; kStalled when the server has let the
// stall limit pass without progress while connecting, answering or sending;
// DownloadRefused (kTooLarge) when the answer announces more than maxBytes.
// A Think that throws leaves the state as it was; there is no retry: the
// owner drops the object, which closes the connection.
// Threading: created, stepped and dropped on one thread.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "updater/DownloadOptions.h"
#include "updater/IDownloader.h"
#include "vek/streams/IBlockingStream.h"
#include "vek/streams/INonblockingStream.h"
#include "vek/net/IVekClient.h"
#include "vek/net/VekNameLookup.h"
#include "vek/http/IVekHttp.h"
#include "vek/base/VekDeleter.h"

class Downloader : public IDownloader, public VekDeleter {
public:
    static constexpr uint32_t kStallLimitMs = 60000;
    // The most one platform read asks for.
    static constexpr uint32_t kBlockSize = 64 * 1024;
    // The most one body step moves, and the longest it goes on reading.
    static constexpr uint32_t kSliceBytes = 16u << 20;
    static constexpr uint32_t kSliceMs = 20;
    static const char kStalled[];
    static const char kTooLarge[];

    // output is not owned: the caller keeps it alive until the download is
    // dropped. Does no network work. Never returns an empty pointer.
    static std::shared_ptr<IDownloader> CreateInstance(IBlockingStream* output, const std::string& url,
                                                       const std::string& userAgent,
                                                       uint32_t stallLimitMs = kStallLimitMs);
    static std::shared_ptr<IDownloader> CreateInstance(IBlockingStream* output, const std::string& url,
                                                       const std::string& userAgent, const DownloadOptions& options,
                                                       uint32_t stallLimitMs = kStallLimitMs);

    void Think() override;
    uint64_t GetTotalByteCount() override { return totalBytes_; }
    uint64_t GetReceivedByteCount() override { return receivedBytes_; }
    // 0 to 5, as above.
    int32_t GetState() const { return state_; }
    // State 5, also for a response without Content-Length (total 0).
    bool IsComplete() override { return state_ == 5; }
    bool HasHeaders() override { return state_ >= 4; }
    std::string GetValidator() override;
    // Where the body that is coming starts in the file: the resumed offset,
    // or 0 once the server sends the whole file.
    uint64_t GetBodyOffset() const { return bodyOffset_; }

    void DeleteInstance() override { delete this; }

private:
    Downloader(IBlockingStream* output, const std::string& url, const std::string& userAgent,
               const DownloadOptions& options, uint32_t stallLimitMs);
    ~Downloader() override = default;

    void Connect();
    bool LookUp();
    void WaitConnect();
    void SendRequest();
    vek_http_headers RequestHeaders() const;
    void ReadHeaders();
    // False when the answer sends the download back to the start.
    bool TakeResumedAnswer(int32_t code);
    bool RangeStartsAtOffset();
    void StartOver();
    void RewindOutput();
    void TakeLength();
    void ReceiveSlice();
    // Bytes moved by one read; 0 when nothing was waiting.
    uint32_t ReceiveBlock();
    void Progress();
    void CheckStall() const;

    int32_t state_ = 0;
    std::shared_ptr<IVekClient> client_;
    // Declared before http_, which reads it, so that it goes after.
    std::shared_ptr<INonblockingStream> stream_;
    std::shared_ptr<IVekHttp> http_;
    std::shared_ptr<VekNameLookup> lookup_;
    IBlockingStream* output_;
    std::string url_;
    std::string host_;
    // The host's IPv4 address, once the lookup has answered.
    std::string address_;
    uint32_t port_ = 80;
    std::string path_;
    std::string userAgent_;
    DownloadOptions options_;
    uint64_t bodyOffset_ = 0;
    uint64_t totalBytes_ = 0;
    uint64_t receivedBytes_ = 0;
    uint32_t stallLimitMs_;
    // Clock value of the last step that moved the download on.
    uint32_t lastProgress_ = 0;
    std::vector<uint8_t> block_;
};
