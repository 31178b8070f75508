#pragma once
// Writes disc-image containers for tests through the library's own writer,
// so fixtures are exactly what the program itself would produce.
#include <cstdint>
#include <string>
#include <vector>

class IBlockingStream;

namespace korvid_test {

struct ContainerBlob {
    uint32_t id;
    std::string payload;
};

// Header, every blob in order, then Close. False at the first step that
// failed. The stream must be readable too: Close reads it back for the digest.
bool WriteContainerBlobs(IBlockingStream* stream, const std::vector<ContainerBlob>& blobs);

}  // namespace korvid_test
