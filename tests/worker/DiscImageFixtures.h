#pragma once
// Disc images for tests, written with the library's own container writer:
// real .ldimg files with an ID blob of either version, or damaged ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/ContainerFixture.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/text/vekm_bytes.h"

namespace korvid_test {

using FixtureBlob = korvid_test::ContainerBlob;

inline std::string IdPayloadV1(uint32_t first, uint32_t second, uint32_t third = 0) {
    std::string payload = "1LDI";
    for (uint32_t value : {first, second, third}) {
        char bytes[4];
        vekm::write_lile32(bytes, value);
        payload.append(bytes, 4);
    }
    return payload;
}

inline std::string IdPayloadV2(const std::string& json) { return "2LDI" + json; }

// Writes a container holding the blobs to path, replacing what it held.
inline void WriteContainer(const std::string& path, const std::vector<FixtureBlob>& blobs) {
    // Read and write: the writer reads the file back for its digest.
    auto stream = VekFileStreamFactory::CreateInstanceFileStream(path, VEK_OPEN_READWRITE);
    stream->Truncate(0);
    ASSERT_TRUE(korvid_test::WriteContainerBlobs(stream.get(), blobs));
}

// An image whose ID blob holds this payload, followed by a frame blob.
inline void WriteImage(const std::string& path, const std::string& idPayload) {
    WriteContainer(path, {{240, idPayload}, {1, std::string(64, 'f')}});
}

inline void WriteImageV2(const std::string& path, const std::string& json) { WriteImage(path, IdPayloadV2(json)); }

// Grows (or cuts) the file to length without writing: the extension is a
// hole, so multi-gigabyte images cost no disk space.
inline void SetFileLength(const std::string& path, uint64_t length) {
    auto file = VekFileStreamFactory::CreateInstanceFileStream(path, VEK_OPEN_READWRITE);
    file->Truncate(length);
}

}  // namespace korvid_test
