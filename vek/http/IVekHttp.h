#pragma once
// Client side of one HTTP/1.1 exchange over a connected non-blocking stream:
// one request (GET, HEAD or POST), the status line and headers, then the body
// by Content-Length, by chunked decoding, or up to the close of the
// connection. No TLS, redirects, content codings or connection reuse: every
// request takes a fresh connection and a fresh object.
//
// Calling order: one Start...; for POST, Send or SendBuf until they answer 3;
// GetHeaders until it answers 0 (again while it answers 2); the getters; then
// Receive or FillBuf until they answer 3. The getters answer what has been
// read so far at any time.
//
// Status values (StreamMsg): 0 success; 1 failure (connection error or a
// response this client refuses); 2 time-out, nothing went wrong, call again;
// 3 end: the body is complete, or the announced request body has been sent.
// Every call waits at most timeout_ms for one read or one write, and a call
// that reads more than once (GetHeaders, a chunked Receive, FillBuf) also
// ends once timeout_ms, and at least one second, has passed since it began,
// as a time-out (2; a Receive that already has bytes answers 0 with them),
// so a peer that trickles bytes cannot hold one call without end. A chunked
// Receive also ends (0) once its bytes are joined by 64 KiB of chunk framing.
//
// Errors: a failed receive, or a response refused (a Transfer-Encoding other
// than chunked, any Content-Encoding, an overlong header or chunk-size line,
// a header block or a trailer beyond 256 KiB, a Content-Length or chunk size
// beyond 32 bits, a FillBuf body beyond 16 MiB), breaks the object: every
// later receive answers 1. GetHeaders throws
// std::out_of_range for a recognised header line too short to hold its value
// (the value is read at a fixed offset after the name).
// Threading: one thread at a time; no locks.
#include <cstdint>
#include <map>
#include <string>

#include "vek/streams/INonblockingStream.h"

// Extra request headers, written in ascending byte order of their names.
using vek_http_headers = std::map<std::string, std::string>;

class IVekHttp {
public:
    virtual StreamMsg StartGet(const std::string& host, const std::string& path, uint32_t timeout_ms,
                               const vek_http_headers& headers) = 0;
    // Conditional GET: Cache-Control: no-cache, Connection: close when close
    // is set, If-Modified-Since and If-None-Match for non-empty validators.
    virtual StreamMsg StartGet(const std::string& host, const std::string& path, bool close, uint32_t timeout_ms,
                               const std::string& last_modified, const std::string& etag) = 0;
    virtual StreamMsg StartHead(const std::string& host, const std::string& path, bool close, uint32_t timeout_ms,
                                const std::string& last_modified, const std::string& etag) = 0;
    virtual StreamMsg StartPost(const std::string& host, const std::string& path, uint32_t body_length,
                                uint32_t timeout_ms, const vek_http_headers& headers) = 0;
    virtual StreamMsg StartPost(const std::string& host, const std::string& path, uint32_t body_length, bool close,
                                uint32_t timeout_ms, const std::string& last_modified, const std::string& etag) = 0;

    // One write of request body bytes, never beyond the announced length;
    // sent (may be null) gets the count. 3 once the whole body has gone.
    virtual StreamMsg Send(const void* data, uint32_t length, uint32_t* sent, uint32_t timeout_ms) = 0;
    // Sends text as the request body until done (3), a failure (1; also when
    // text is shorter than the announced length) or a time-out (2). After a
    // time-out, call again with the same text: it goes on where it stopped.
    virtual StreamMsg SendBuf(const std::string& text, uint32_t timeout_ms) = 0;

    // Reads the status line and headers; 0 once the empty line has come. A
    // time-out keeps a partly read line for the next call.
    virtual StreamMsg GetHeaders(uint32_t timeout_ms) = 0;
    // 0 when the response gave no Content-Length.
    virtual uint32_t GetContentLength() = 0;
    virtual std::string GetLastModified() = 0;
    // Verbatim, quotes included.
    virtual std::string GetETag() = 0;
    // 0 until a status line has been read.
    virtual int32_t GetResultCode() = 0;
    // The Content-Range value of a partial answer (206), verbatim; empty when
    // there was none. VekHttpUtil::ParseContentRange reads it.
    virtual std::string GetContentRange() = 0;

    // Delivers up to length body bytes into buffer; received (may be null)
    // gets the count, also when a time-out cut a chunked read short after some
    // bytes had arrived (then the answer is 0).
    virtual StreamMsg Receive(void* buffer, uint32_t length, uint32_t* received, uint32_t timeout_ms) = 0;
    // Reads the rest of the body into text; 3 when text holds all of it. The
    // first call empties text; after a time-out (2) text keeps what came and
    // the next call with the same text appends to it.
    virtual StreamMsg FillBuf(std::string& text, uint32_t timeout_ms) = 0;

protected:
    ~IVekHttp() = default;
};
