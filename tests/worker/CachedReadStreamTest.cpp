// The block cache under disc image identification: whatever the reads and
// seeks, it hands out exactly the bytes of its source, and it reads each
// block of the source once while it keeps it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "vek/streams/VekMemStreamFactory.h"
#include "worker/CachedReadStream.h"

namespace {

// A source that counts its reads and length queries.
class CountingSource : public IBlockingStream {
public:
    explicit CountingSource(const std::string& bytes)
        : inner_(VekMemStreamFactory::CreateInstance(bytes.data(), uint32_t(bytes.size()))) {}
    uint32_t Read(void* destination, uint32_t length) override {
        ++reads;
        return inner_->Read(destination, length);
    }
    uint32_t Write(const void*, uint32_t) override { return 0; }
    bool Seek(int64_t offset, seek_type origin) override { return inner_->Seek(offset, origin); }
    uint64_t GetLength() override {
        ++lengthQueries;
        return inner_->GetLength();
    }
    uint64_t GetPosition() override { return inner_->GetPosition(); }
    bool CanRead() override { return true; }
    bool CanWrite() override { return false; }
    bool CanSeek() override { return true; }

    int reads = 0;
    int lengthQueries = 0;

private:
    std::shared_ptr<IBlockingStream> inner_;
};

std::string Bytes(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) bytes[i] = char((i * 7 + i / 251) & 0xFF);
    return bytes;
}

TEST(CachedReadStreamTest, ReadsTheSourceBytesWhereverItIsMoved) {
    const std::string bytes = Bytes(3 * CachedReadStream::kBlockBytes + 123);
    struct Step {
        int64_t offset;
        seek_type origin;
        uint32_t length;
        uint64_t expectedStart;
    };
    const uint32_t block = CachedReadStream::kBlockBytes;
    const Step steps[] = {
        {0, VEK_SEEK_START, 36, 0},                                 // a header
        {0, VEK_SEEK_CURRENT, 8, 36},                               // the next field
        {block - 5, VEK_SEEK_START, 10, block - 5},                 // across a block edge
        {-16, VEK_SEEK_END, 16, bytes.size() - 16},                 // an index at the end
        {-4, VEK_SEEK_END, 100, bytes.size() - 4},                  // cut short by the end
        {10, VEK_SEEK_START, 2 * block + 7, 10},                    // over several blocks
        {int64_t(bytes.size()), VEK_SEEK_START, 10, bytes.size()},  // at the end
    };
    CountingSource source(bytes);
    CachedReadStream stream(&source);
    EXPECT_EQ(stream.GetLength(), bytes.size());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.expectedStart);
        ASSERT_TRUE(stream.Seek(step.offset, step.origin));
        EXPECT_EQ(stream.GetPosition(), step.expectedStart);
        std::vector<char> out(step.length);
        const uint32_t got = stream.Read(out.data(), step.length);
        const size_t available = bytes.size() - size_t(step.expectedStart);
        ASSERT_EQ(got, std::min<size_t>(step.length, available));
        EXPECT_EQ(std::string(out.data(), got), bytes.substr(size_t(step.expectedStart), got));
        EXPECT_EQ(stream.GetPosition(), step.expectedStart + got);
    }
    EXPECT_FALSE(stream.Seek(-1, VEK_SEEK_START));
    EXPECT_EQ(stream.Write("x", 1), 0u);
}

TEST(CachedReadStreamTest, AHeaderReadFieldByFieldCostsOneSourceRead) {
    CountingSource source(Bytes(10000));
    CachedReadStream stream(&source);
    char field[4];
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(stream.Read(field, sizeof field), sizeof field);
        stream.GetLength();
    }
    EXPECT_EQ(source.reads, 1);
    EXPECT_EQ(source.lengthQueries, 1);
}

}  // namespace
