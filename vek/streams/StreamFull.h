#pragma once
// Whole transfers over a non-blocking stream: each loops over the stream's
// Read or Write, sleeping 1 ms between attempts, until everything moved, the
// stream reports an error (1) or closing (3), or the time-out in ms has run
// out since the call began. A time-out of 0 makes no attempt. The stream is
// given the whole time-out on every attempt. Results are StreamMsg values.
// Runs on the caller's thread; throws only when the clock cannot be read.
#include <cstdint>
#include <string>

#include "vek/streams/INonblockingStream.h"

class StreamFull {
public:
    // received = bytes that arrived. Reports 0 for any partial transfer: the
    // caller compares received with length. Nothing at all: the stream's
    // 1 or 3, or 2 when the time ran out.
    static StreamMsg Read(INonblockingStream* stream, void* destination, uint32_t length, uint32_t& received,
                          uint32_t timeout_ms);
    // 0 only if all bytes arrived, otherwise 1.
    static StreamMsg Read(INonblockingStream* stream, void* destination, uint32_t length, uint32_t timeout_ms);
    // 0 when all bytes went out; the stream's 1 or 3; 2 when the time ran out.
    static StreamMsg Write(INonblockingStream* stream, const void* source, uint32_t length, uint32_t timeout_ms);
    // The bytes, then CR LF, each part with its own time-out; 0 only when
    // both went out whole.
    static StreamMsg WriteCRLF(INonblockingStream* stream, const void* source, uint32_t length, uint32_t timeout_ms);
    // One text line, ending at LF with or without CR before it (the ending is
    // not kept; a lone CR is). Each byte waits at most the time-out; there is
    // no limit on line length. Any other result than 0 comes straight from
    // the stream, and the line then holds the bytes read so far.
    static StreamMsg ReadUntilCRLF(INonblockingStream* stream, std::string& line, uint32_t timeout_ms);
};
