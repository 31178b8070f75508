/*
 * Pins down the container format and the order of calls its reader and writer accept. Most tests
 * write blobs into a memory stream, take the bytes, sometimes alter them at fixed offsets, and
 * read them back through the Reader helper. A reader goes from ReadHeader to StartReadBlob,
 * ReadFromBlob up to the end of the blob and EndReadBlob; a writer goes from WriteHeader through
 * its blobs to Close, or lets its destruction close it. Calls outside that order are expected to
 * fail with false or 0 and not to throw. Offsets used throughout are 36 bytes of file header and
 * 32 bytes of header for each blob.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/ContainerFixture.h"
#include "support/TempDir.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/container/VekContainer.h"
#include "vek/container/VekContainerFactory.h"
#include "vek/container/VekContainerStream.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/streams/VekMemoryStream.h"
#include "vek/text/vekm_bytes.h"

namespace {

using Blob = korvid_test::ContainerBlob;

// Moves the stream's own position, so a caller cannot count on the old one afterwards.
std::string Bytes(IBlockingStream* stream) {
    stream->Seek(0, VEK_SEEK_START);
    return StreamHelpers::StreamToString(stream);
}

// Writes a whole container into a memory stream and answers its bytes.
std::string BuildContainer(const std::vector<Blob>& blobs) {
    auto stream = VekMemStreamFactory::CreateInstance();
    // An ASSERT macro returns without a value and so cannot stand in a function that returns a
    // string. A failed write is reported here and the bytes still go back to the caller.
    EXPECT_TRUE(korvid_test::WriteContainerBlobs(stream.get(), blobs));
    return Bytes(stream.get());
}

uint64_t U64At(const std::string& bytes, size_t offset) { return vekm::read_lile64(bytes.data() + offset); }

std::string Hex(const std::string& bytes, size_t offset, size_t length) {
    return vekm::bin2hex(bytes.data() + offset, length);
}

// A reader over a copy of the bytes; the stream lives as long as the reader.
struct Reader {
    explicit Reader(const std::string& bytes, bool skipDigests = false)
        : stream(VekMemStreamFactory::CreateInstance(bytes.data(), uint32_t(bytes.size()))),
          container(VekContainerFactory::CreateInstance(stream.get(), skipDigests)) {}
    // Opens the next blob and reads all of it but leaves it open, so the caller can check what
    // EndReadBlob answers. The size is known only once StartReadBlob has succeeded.
    std::string ReadBlob(uint32_t& id) {
        EXPECT_TRUE(container->StartReadBlob(id));
        std::string payload(container->GetCurBlobSizebytes(), '\0');
        EXPECT_EQ(container->ReadFromBlob(payload.data(), uint32_t(payload.size())), payload.size());
        return payload;
    }
    // Must stay before container: members are built in this order, and container is made from the
    // raw pointer of this one. Destruction runs the other way round, so the container goes while
    // its stream still exists.
    std::shared_ptr<IBlockingStream> stream;
    std::shared_ptr<IVekContainer> container;
};

TEST(VekContainerTest, WrittenLayoutMatchesTheFormatByteForByte) {
    const std::string payload = "0123456789";
    const std::string file = BuildContainer({{240, payload}});

    // File header, blob header, payload and one index entry: 36 + 32 + 10 + 8 = 86 bytes.
    ASSERT_EQ(file.size(), 36u + 32 + payload.size() + 8);
    EXPECT_EQ(file.substr(0, 4), "1CON");
    EXPECT_EQ(U64At(file, 20), 1u);                         // blob count
    // The index follows the last payload, here at 36 + 32 + 10 = 78.
    EXPECT_EQ(U64At(file, 28), 36u + 32 + payload.size());  // index offset
    EXPECT_EQ(U64At(file, 36), payload.size());
    EXPECT_EQ(Hex(file, 44, 16), vekm::compute_md5(payload.data(), payload.size()));
    EXPECT_EQ(vekm::read_lile32(file.data() + 60), 0u);    // reserved
    EXPECT_EQ(vekm::read_lile32(file.data() + 64), 240u);  // blob ID
    EXPECT_EQ(file.substr(68, payload.size()), payload);
    // An index entry holds the offset of the blob's header and not of its payload, so the first
    // one is 36 and not 68.
    EXPECT_EQ(U64At(file, 68 + payload.size()), 36u);  // index entry
    // The file digest at offset 4 covers all from byte 20 on, here 66 bytes. The magic and the
    // digest itself are left out, which lets it be filled in after everything else has been
    // written.
    EXPECT_EQ(Hex(file, 4, 16), vekm::compute_md5(file.data() + 20, file.size() - 20));
}

TEST(VekContainerTest, EmptyContainerHasNoBlobs) {
    const std::string file = BuildContainer({});
    ASSERT_EQ(file.size(), 36u);
    // With no blobs the index is empty and begins right behind the header, at the end of the file.
    EXPECT_EQ(U64At(file, 28), 36u);

    Reader reader(file);
    ASSERT_TRUE(reader.container->ReadHeader());
    EXPECT_EQ(reader.container->GetBlobCount(), 0u);
    EXPECT_EQ(reader.container->GetMaxBlobSizeBytes(), 0u);
    uint32_t id = 7;
    EXPECT_FALSE(reader.container->StartReadBlob(id));
    EXPECT_TRUE(reader.container->VerifyContainer(nullptr, 0));
}

TEST(VekContainerTest, ReadsBackEveryBlobInOrderWithMatchingDigests) {
    // The list holds an empty payload, one far larger than the rest, and the highest ID that fits
    // 32 bits.
    const std::vector<Blob> blobs = {{240, "ID"}, {1, ""}, {2, std::string(100000, 'x')}, {0xFFFFFFFFu, "last"}};
    Reader reader(BuildContainer(blobs));
    ASSERT_TRUE(reader.container->ReadHeader());
    EXPECT_TRUE(reader.container->ReadHeader());  // a second call is a no-op
    EXPECT_EQ(reader.container->GetBlobCount(), blobs.size());
    EXPECT_EQ(reader.container->GetMaxBlobSizeBytes(), 100000u);
    EXPECT_TRUE(reader.container->VerifyContainer(nullptr, 0));
    // Verification reads the file through the same stream, so the reader is put back on the first
    // blob before it opens one.
    ASSERT_TRUE(reader.container->JumpToBlob(0));

    for (size_t i = 0; i < blobs.size(); ++i) {
        SCOPED_TRACE(i);
        // The index moves on when a blob is closed: it is 0 before the first StartReadBlob and 1
        // after the first EndReadBlob.
        EXPECT_EQ(reader.container->GetBlobIdx(), i);
        uint32_t id = 0;
        EXPECT_EQ(reader.ReadBlob(id), blobs[i].payload);
        EXPECT_EQ(id, blobs[i].id);
        EXPECT_TRUE(reader.container->EndReadBlob());
    }
    uint32_t id = 0;
    EXPECT_FALSE(reader.container->StartReadBlob(id));

    // Jumping back still works after the last blob has been closed, when StartReadBlob has nothing
    // more to open.
    ASSERT_TRUE(reader.container->JumpToBlob(2));
    EXPECT_EQ(reader.ReadBlob(id), blobs[2].payload);
    EXPECT_EQ(id, 2u);
    EXPECT_FALSE(reader.container->JumpToBlob(3)) << "a blob is open";
    EXPECT_TRUE(reader.container->EndReadBlob());
    // Four blobs have the indexes 0 to 3, so 4 is the first one out of range.
    EXPECT_FALSE(reader.container->JumpToBlob(4));
}

TEST(VekContainerTest, BlobMustBeReadToItsEndBeforeItCloses) {
    Reader reader(BuildContainer({{5, "abcdefghij"}}));
    ASSERT_TRUE(reader.container->ReadHeader());
    uint32_t id = 0;
    ASSERT_TRUE(reader.container->StartReadBlob(id));
    char buffer[100];
    EXPECT_EQ(reader.container->ReadFromBlob(buffer, 4), 4u);
    // A refused close changes nothing. The blob stays open at the same place, and the next read
    // gets the remaining 10 - 4 = 6 bytes although 100 are asked for.
    EXPECT_FALSE(reader.container->EndReadBlob());
    EXPECT_FALSE(reader.container->StartReadBlob(id)) << "the blob is still open";
    EXPECT_EQ(reader.container->ReadFromBlob(buffer, 100), 6u);
    EXPECT_EQ(std::string(buffer, 6), "efghij");
    // At the end of the blob a read gives 0 and does not run on into the bytes behind it, here the
    // index.
    EXPECT_EQ(reader.container->ReadFromBlob(buffer, 100), 0u);
    EXPECT_TRUE(reader.container->EndReadBlob());
    EXPECT_FALSE(reader.container->EndReadBlob());
    EXPECT_EQ(reader.container->ReadFromBlob(buffer, 100), 0u);
}

TEST(VekContainerTest, AlteredPayloadFailsItsDigestUnlessDigestsAreSkipped) {
    std::string file = BuildContainer({{1, "payload one"}, {2, "payload two"}});
    // The first payload begins at 36 + 32 = 68, so this turns the "l" of "payload" into "L". The
    // length stays the same and only digests can notice.
    file[68 + 3] ^= 0x20;  // inside the first payload

    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        Reader reader(file, skip);
        ASSERT_TRUE(reader.container->ReadHeader());
        // Skipping digests concerns single blobs only; checking the whole file still finds the
        // change.
        EXPECT_FALSE(reader.container->VerifyContainer(nullptr, 0));
        ASSERT_TRUE(reader.container->JumpToBlob(0));
        uint32_t id = 0;
        reader.ReadBlob(id);
        // With digests checked the close fails, with digests skipped it succeeds, so the result
        // equals the flag.
        EXPECT_EQ(reader.container->EndReadBlob(), skip);
        // A close that failed on the digest has still closed the blob and moved on, otherwise the
        // next one could not be opened here. This differs from a close before the end of the blob,
        // which leaves it open.
        reader.ReadBlob(id);
        EXPECT_TRUE(reader.container->EndReadBlob()) << "the second blob is intact";
    }
}

TEST(VekContainerTest, HeaderRefusesForeignAndCutShortFiles) {
    const std::string good = BuildContainer({{240, "x"}});
    std::string badMagic = good;
    badMagic[0] = '2';
    const struct {
        const char* name;
        // The header is magic to byte 4, digest to 20, blob count to 28 and index offset to 36.
        // Each cut falls at the end of the magic or inside one of the later fields, for instance
        // 24 leaves four of the eight count bytes.
        std::string bytes;
    } cases[] = {
        {"bad magic", badMagic},
        {"empty file", ""},
        {"magic only", good.substr(0, 4)},
        {"cut in the digest", good.substr(0, 12)},
        {"cut in the blob count", good.substr(0, 24)},
        {"cut in the index offset", good.substr(0, 30)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto stream = VekMemStreamFactory::CreateInstance(c.bytes.data(), uint32_t(c.bytes.size()));
        ASSERT_TRUE(stream);
        auto container = VekContainerFactory::CreateInstance(stream.get(), false);
        EXPECT_FALSE(container->ReadHeader());
        // After a refused header the container must behave as if none had been read.
        uint32_t id = 0;
        EXPECT_FALSE(container->StartReadBlob(id));
        EXPECT_FALSE(container->VerifyContainer(nullptr, 0));
    }
}

TEST(VekContainerTest, NonZeroReservedFieldRefusesTheBlobAndReportsIt) {
    std::string file = BuildContainer({{240, "abc"}});
    // The reserved field lies 24 bytes into the blob header, behind the size and the digest: 36 +
    // 24 = 60.
    vekm::write_lile32(&file[60], 1);
    Reader reader(file);
    ASSERT_TRUE(reader.container->ReadHeader());
    // Starts as the blob's real ID, so the 1 found afterwards can only have come from the reserved
    // field.
    uint32_t id = 240;
    EXPECT_FALSE(reader.container->StartReadBlob(id));
    EXPECT_EQ(id, 1u);
}

// The index ends the file and every blob header lies before it, so a header
// whose count cannot fit is damaged (or hostile) and is refused before any of
// the index is read.
TEST(VekContainerTest, BlobCountThatCannotFitTheFileIsRefused) {
    const std::string good = BuildContainer({{240, "abc"}, {1, "defg"}});
    const uint64_t indexOffset = U64At(good, 28);
    // The good file has its index at 36 + 35 + 36 = 107 and ends at 123. Three entries would need
    // 107 + 24 = 131 bytes and are refused. Two blobs with the index at 68 are refused as well,
    // since their headers alone reach 36 + 64 = 100. For 2^60 blobs the headers come to 2^65
    // bytes, which wraps to 0 in 64 bits, so a check must not rely on that product.
    const struct {
        const char* name;
        uint64_t count;
        uint64_t indexOffset;
        bool reads;
    } cases[] = {
        {"as written", 2, indexOffset, true},
        {"no blobs, index anywhere", 0, uint64_t(1) << 40, true},
        {"one entry more than the file holds", 3, indexOffset, false},
        {"2^60 blobs", uint64_t(1) << 60, indexOffset, false},
        {"2^60 blobs with the index on the first blob", uint64_t(1) << 60, 36, false},
        {"index beyond the end", 1, good.size() + 8, false},
        {"index inside the header", 1, 20, false},
        {"fewer blobs, index on the last entry", 1, good.size() - 8, true},
        // The index fits after offset 68, but only one blob header before it.
        {"blobs cannot fit before the index", 2, 36 + 32, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = good;
        // Changing these fields makes the file digest wrong. The rows that still read show that
        // ReadHeader does not check it; that is left to VerifyContainer.
        vekm::write_lile64(&file[20], c.count);
        vekm::write_lile64(&file[28], c.indexOffset);
        Reader reader(file);
        EXPECT_EQ(reader.container->ReadHeader(), c.reads);
        EXPECT_EQ(reader.container->GetBlobCount(), c.reads ? c.count : 0) << "a refused header changes nothing";
    }
}

// A sparse 1 GiB image whose header claims 2^60 blobs with the index right
// after the header: read as asked, its whole content would be index.
TEST(VekContainerTest, HugeImageWithDamagedCountIsRefusedWithoutReadingIt) {
    korvid_test::TempDir dir;
    const std::string path = dir.file("big.ldimg");
    {
        auto file = VekFileStreamFactory::CreateInstanceFileStream(path, VEK_OPEN_READWRITE);
        ASSERT_TRUE(korvid_test::WriteContainerBlobs(file.get(), {{240, "2LDI{}"}}));
        // Lengthens the file to 2^30 bytes without writing them, so the image is large by its size
        // only.
        file->Truncate(uint64_t(1) << 30);
        ASSERT_TRUE(file->Seek(20, VEK_SEEK_START));
        // Holds blob count and index offset together, the 16 bytes from 20 to 35 of the file
        // header.
        uint8_t header[16];
        vekm::write_lile64(header, uint64_t(1) << 60);
        vekm::write_lile64(header + 8, 36);
        ASSERT_EQ(file->Write(header, sizeof header), sizeof header);
    }
    auto stream = VekFileStreamFactory::CreateInstance(path, VEK_OPEN_READ);
    auto container = VekContainerFactory::CreateInstance(stream.get(), false);
    EXPECT_FALSE(container->ReadHeader());
    // 36 is the end of the header, so neither the index nor a blob has been touched.
    EXPECT_EQ(stream->GetPosition(), 36u) << "nothing read beyond the header";
}

TEST(VekContainerTest, VerifyUsesTheGivenBlockSizeUpToFourMebibytes) {
    constexpr uint64_t kMiB = 1048576;
    const std::string file = BuildContainer({{1, std::string(9 * kMiB, 'k')}});
    // The digest covers 9 MiB of payload plus 36 + 32 + 8 - 20 = 56 bytes.
    const uint64_t total = file.size() - 20;
    const struct {
        uint32_t blockSize;
        uint64_t firstStep;
    } cases[] = {{0, 4 * kMiB}, {uint32_t(8 * kMiB), 4 * kMiB}, {uint32_t(4 * kMiB), 4 * kMiB}, {uint32_t(kMiB), kMiB}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blockSize);
        Reader reader(file);
        ASSERT_TRUE(reader.container->ReadHeader());
        std::vector<uint64_t> seen;
        EXPECT_TRUE(reader.container->VerifyContainer(
            [&](uint64_t done, uint64_t all) {
                EXPECT_EQ(all, total);
                seen.push_back(done);
                return true;
            },
            c.blockSize));
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front(), c.firstStep);
        EXPECT_EQ(seen.back(), total);
        // The total is no multiple of either block size, so one shorter block follows the full
        // ones. Blocks of 4 MiB give 2 + 1 = 3 calls, blocks of 1 MiB give 9 + 1 = 10, the last
        // for only 56 bytes.
        EXPECT_EQ(seen.size(), total / c.firstStep + 1);
    }

    Reader stopped(file);
    ASSERT_TRUE(stopped.container->ReadHeader());
    int calls = 0;
    // Returning false stops the work after the first block and makes the verification fail.
    EXPECT_FALSE(stopped.container->VerifyContainer(
        [&](uint64_t, uint64_t) {
            ++calls;
            return false;
        },
        0));
    EXPECT_EQ(calls, 1);
}

TEST(VekContainerTest, VerifyOnlyBeforeTheFirstBlobIsOpened) {
    Reader reader(BuildContainer({{1, "a"}, {2, "b"}}));
    EXPECT_FALSE(reader.container->VerifyContainer(nullptr, 0)) << "header not read";
    ASSERT_TRUE(reader.container->ReadHeader());
    uint32_t id = 0;
    reader.ReadBlob(id);
    EXPECT_FALSE(reader.container->VerifyContainer(nullptr, 0)) << "blob open";
    ASSERT_TRUE(reader.container->EndReadBlob());
    // Closing the blob is not enough: the reader now stands at index 1, and verification wants it
    // at 0.
    EXPECT_FALSE(reader.container->VerifyContainer(nullptr, 0)) << "past the first blob";
}

TEST(VekContainerTest, ReadingAndWritingExcludeEachOther) {
    const std::string file = BuildContainer({{1, "a"}});
    Reader reader(file);
    ASSERT_TRUE(reader.container->ReadHeader());
    // A read header settles the direction, so every writing call is refused and the stream keeps
    // its bytes.
    EXPECT_FALSE(reader.container->WriteHeader());
    EXPECT_FALSE(reader.container->StartWriteBlob(1));
    EXPECT_EQ(reader.container->WriteToBlob("x", 1), 0u);
    EXPECT_TRUE(reader.container->Close(nullptr, 0)) << "nothing written, nothing to finalise";
    EXPECT_EQ(Bytes(reader.stream.get()), file);

    // The opposite direction, with a fresh stream. The writer goes out of scope with blob 1 still
    // open; as it was made after the stream it is destroyed first, and its closing still finds the
    // stream alive.
    auto stream = VekMemStreamFactory::CreateInstance();
    auto writer = VekContainerFactory::CreateInstance(stream.get(), false);
    EXPECT_FALSE(writer->StartWriteBlob(1)) << "no header yet";
    EXPECT_FALSE(writer->EndWriteBlob());
    ASSERT_TRUE(writer->WriteHeader());
    EXPECT_FALSE(writer->WriteHeader());
    EXPECT_FALSE(writer->ReadHeader());
    ASSERT_TRUE(writer->StartWriteBlob(1));
    EXPECT_FALSE(writer->StartWriteBlob(2)) << "a blob is open";
}

TEST(VekContainerTest, CloseEndsAnOpenBlobAndASecondCloseWritesNothing) {
    auto stream = VekMemStreamFactory::CreateInstance();
    auto writer = VekContainerFactory::CreateInstance(stream.get(), false);
    ASSERT_TRUE(writer->WriteHeader());
    ASSERT_TRUE(writer->StartWriteBlob(9));
    ASSERT_EQ(writer->WriteToBlob("tail", 4), 4u);
    // No EndWriteBlob came before, so Close has to finish blob 9 before it can write the index and
    // the digest.
    ASSERT_TRUE(writer->Close(nullptr, 0));
    const std::string first = Bytes(stream.get());
    // Bytes has moved the stream's position since the first Close. A second one that wrote again
    // would change the bytes compared below.
    EXPECT_TRUE(writer->Close(nullptr, 0));
    writer.reset();  // destruction closes again
    EXPECT_EQ(Bytes(stream.get()), first);

    Reader reader(first);
    ASSERT_TRUE(reader.container->ReadHeader());
    EXPECT_TRUE(reader.container->VerifyContainer(nullptr, 0));
    ASSERT_TRUE(reader.container->JumpToBlob(0));
    uint32_t id = 0;
    EXPECT_EQ(reader.ReadBlob(id), "tail");
    EXPECT_EQ(id, 9u);
    EXPECT_TRUE(reader.container->EndReadBlob());
}

TEST(VekContainerTest, CloseFailsWhenTheFileCannotBeReadBackForItsDigest) {
    korvid_test::TempDir dir;
    const std::string path = dir.file("write-only.ldimg");
    // The stream can only be written. Blobs go through, but the digest at the front is computed
    // from the finished file, which would have to be read.
    auto stream = VekFileStreamFactory::CreateInstance(path, VEK_OPEN_WRITE);
    auto writer = VekContainerFactory::CreateInstance(stream.get(), false);
    ASSERT_TRUE(writer->WriteHeader());
    ASSERT_TRUE(writer->StartWriteBlob(240));
    ASSERT_EQ(writer->WriteToBlob("abc", 3), 3u);
    EXPECT_FALSE(writer->Close(nullptr, 0)) << "the file digest could not be computed";
}

TEST(VekContainerTest, DestructionFinalisesAWrittenContainer) {
    auto stream = VekMemStreamFactory::CreateInstance();
    {
        auto writer = VekContainerFactory::CreateInstance(stream.get(), false);
        ASSERT_TRUE(writer->WriteHeader());
        ASSERT_TRUE(writer->StartWriteBlob(3));
        ASSERT_EQ(writer->WriteToBlob("abc", 3), 3u);
        ASSERT_TRUE(writer->EndWriteBlob());
    }
    // Nobody called Close, yet the bytes must equal those of a container finished in the usual
    // way.
    EXPECT_EQ(Bytes(stream.get()), BuildContainer({{3, "abc"}}));
}

TEST(VekContainerTest, ContainerStreamWritesIntoTheOpenBlobOnly) {
    auto stream = VekMemStreamFactory::CreateInstance();
    auto writer = VekContainerFactory::CreateInstance(stream.get(), false);
    // The view only borrows the writer, which is declared first and therefore outlives it. It may
    // be made before the header is written.
    auto view = VekContainerStream::CreateInstance(writer.get());
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->CanWrite());
    EXPECT_FALSE(view->CanRead());
    EXPECT_FALSE(view->CanSeek());
    EXPECT_FALSE(view->Seek(0, VEK_SEEK_START));
    EXPECT_EQ(view->GetLength(), 0u);
    EXPECT_EQ(view->GetPosition(), 0u);
    char buffer[4];
    EXPECT_EQ(view->Read(buffer, 4), 0u);

    ASSERT_TRUE(writer->WriteHeader());
    EXPECT_EQ(view->Write("lost", 4), 0u) << "no blob open";
    ASSERT_TRUE(writer->StartWriteBlob(240));
    // Both pieces end up in one blob, whose payload is the 8 bytes "via view".
    EXPECT_EQ(view->Write("via ", 4), 4u);
    EXPECT_EQ(view->Write("view", 4), 4u);
    ASSERT_TRUE(writer->Close(nullptr, 0));
    EXPECT_EQ(Bytes(stream.get()), BuildContainer({{240, "via view"}}));

    // The view cannot seek, so no container can be made over it.
    EXPECT_FALSE(VekContainerFactory::CreateInstance(view.get(), false));
    // No stream gives no container, again as a null result.
    EXPECT_FALSE(VekContainerFactory::CreateInstance(nullptr, false));
}

}  // namespace
