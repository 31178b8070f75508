#pragma once
// A memory stream for tests that remembers the size of every write and the
// count of every read, and can be told to refuse writes as a full disk would
// (a download target, a source read in blocks), and the byte pattern the test
// HTTP server sends.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vek/streams/IBlockingStream.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekMemStreamFactory.h"

namespace korvid_test {

// Byte i is i % 251, as the test server's /bytes/<n> route sends.
inline std::string Pattern(size_t n) {
    std::string out(n, '\0');
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i % 251);
    return out;
}

class RecordingStream : public IBlockingStream {
public:
    // Empty, or holding bytes from position 0.
    RecordingStream() = default;
    explicit RecordingStream(const std::string& bytes)
        : inner_(VekMemStreamFactory::CreateInstance(bytes.data(), bytes.size())) {}

    uint32_t Read(void* destination, uint32_t length) override {
        const uint32_t got = inner_->Read(destination, length);
        reads.push_back(got);
        return got;
    }
    uint32_t Write(const void* source, uint32_t length) override {
        if (full) return 0;
        writes.push_back(length);
        return inner_->Write(source, length);
    }
    bool Seek(int64_t offset, seek_type origin) override { return inner_->Seek(offset, origin); }
    uint64_t GetLength() override { return inner_->GetLength(); }
    uint64_t GetPosition() override { return inner_->GetPosition(); }
    bool CanRead() override { return true; }
    bool CanWrite() override { return true; }
    bool CanSeek() override { return true; }

    std::string Text() {
        inner_->Seek(0, VEK_SEEK_START);
        return StreamHelpers::StreamToString(inner_.get());
    }

    std::vector<uint32_t> writes;
    std::vector<uint32_t> reads;
    bool full = false;

private:
    std::shared_ptr<IBlockingStream> inner_ = VekMemStreamFactory::CreateInstance();
};

}  // namespace korvid_test
