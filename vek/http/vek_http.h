#pragma once
// The HTTP/1.1 client over one INonblockingStream; see IVekHttp for the
// contract. The stream is not owned: its creator keeps it alive for the
// object's life.
#include <cstdint>
#include <memory>
#include <string>

#include "vek/http/IVekHttp.h"
#include "vek/base/VekDeleter.h"

class vek_http : public IVekHttp, public VekDeleter {
public:
    // user_agent is sent as the User-Agent header of every request. Never
    // returns an empty pointer.
    static std::shared_ptr<IVekHttp> CreateInstance(INonblockingStream* stream, const char* user_agent);

    // Header and chunk-size lines longer than this fail the response.
    static constexpr size_t kMaxLineLength = 64 * 1024;
    // The whole header block, and the trailer after the last chunk, fail the
    // response beyond this many bytes: lines each under the line bound must
    // not keep a call reading without end.
    static constexpr size_t kMaxHeaderBytes = 256 * 1024;
    static constexpr size_t kMaxTrailerBytes = 256 * 1024;
    // FillBuf holds a body in memory; a longer one fails the response.
    static constexpr size_t kMaxFillBufBytes = 16 * 1024 * 1024;

    void DeleteInstance() override;

    StreamMsg StartGet(const std::string& host, const std::string& path, uint32_t timeout_ms,
                       const vek_http_headers& headers) override;
    StreamMsg StartGet(const std::string& host, const std::string& path, bool close, uint32_t timeout_ms,
                       const std::string& last_modified, const std::string& etag) override;
    StreamMsg StartHead(const std::string& host, const std::string& path, bool close, uint32_t timeout_ms,
                        const std::string& last_modified, const std::string& etag) override;
    StreamMsg StartPost(const std::string& host, const std::string& path, uint32_t body_length, uint32_t timeout_ms,
                        const vek_http_headers& headers) override;
    StreamMsg StartPost(const std::string& host, const std::string& path, uint32_t body_length, bool close,
                        uint32_t timeout_ms, const std::string& last_modified, const std::string& etag) override;

    StreamMsg Send(const void* data, uint32_t length, uint32_t* sent, uint32_t timeout_ms) override;
    StreamMsg SendBuf(const std::string& text, uint32_t timeout_ms) override;

    StreamMsg GetHeaders(uint32_t timeout_ms) override;
    uint32_t GetContentLength() override { return contentLength_; }
    std::string GetLastModified() override { return lastModified_; }
    std::string GetETag() override { return etag_; }
    std::string GetContentRange() override { return contentRange_; }
    int32_t GetResultCode() override { return resultCode_; }

    StreamMsg Receive(void* buffer, uint32_t length, uint32_t* received, uint32_t timeout_ms) override;
    StreamMsg FillBuf(std::string& text, uint32_t timeout_ms) override;

private:
    // Where the chunked decoder stands. DataEnd waits for the CR LF that
    // closes a chunk's data; it is read byte by byte so that a time-out there
    // can be resumed like any other. Trailer skips what follows the last
    // chunk.
    enum class ChunkState { SizeLine, Data, DataEnd, Trailer, Finished };

    vek_http(INonblockingStream* stream, const char* user_agent);
    ~vek_http() override = default;

    StreamMsg StartGetOrHead(const char* method, const std::string& host, const std::string& path, uint32_t timeout_ms,
                             const vek_http_headers& headers);
    static vek_http_headers ConditionalHeaders(bool close, const std::string& last_modified, const std::string& etag);
    bool ProcessHeader(const std::string& line);
    StreamMsg ReadByte(uint8_t* byte, uint32_t timeout_ms);
    StreamMsg ReceiveSized(uint8_t* buffer, uint32_t length, uint32_t* count, uint32_t timeout_ms);
    StreamMsg ReceiveUnsized(uint8_t* buffer, uint32_t length, uint32_t* count, uint32_t timeout_ms);
    StreamMsg ReceiveChunked(uint8_t* buffer, uint32_t length, uint32_t* count, uint32_t timeout_ms);
    StreamMsg ReadChunkSizeByte(uint32_t timeout_ms);
    StreamMsg ReadChunkDataEnd(uint32_t timeout_ms);
    StreamMsg SkipTrailer(uint32_t start_ms, uint32_t timeout_ms);

    INonblockingStream* stream_;
    bool broken_ = false;
    std::string userAgent_;
    std::string headerLine_;
    size_t headerBytes_ = 0;
    bool chunked_ = false;
    ChunkState chunkState_ = ChunkState::SizeLine;
    std::string chunkSizeLine_;
    uint32_t chunkSize_ = 0;
    uint32_t chunkConsumed_ = 0;
    // Skipping the trailer: bytes so far, and where its current line stands.
    size_t trailerBytes_ = 0;
    bool trailerContent_ = false;
    bool trailerAfterCr_ = false;
    uint32_t contentLength_ = 0;
    uint32_t bodyReceived_ = 0;
    uint32_t requestBodyLength_ = 0;
    uint32_t requestBodySent_ = 0;
    int32_t resultCode_ = 0;
    std::string lastModified_;
    std::string etag_;
    std::string contentRange_;
    // Resuming SendBuf and FillBuf after a time-out.
    size_t sendBufOffset_ = 0;
    bool fillPending_ = false;
};
