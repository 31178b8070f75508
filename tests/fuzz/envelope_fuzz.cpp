// Opening a signed envelope from any three members (the first two input
// bytes say where the key and the body end): it either verifies or fails
// with its message, and never yields more than the payload bound.
#include <algorithm>
#include <string>

#include "FuzzTarget.h"
#include "worker/EnvelopeFormat.h"
#include "worker/WorkerEnvelope.h"

KORVID_FUZZ_TARGET(envelope) {
    if (size < 2) return 0;
    const uint8_t* rest = data + 2;
    const size_t restSize = size - 2;
    const size_t keyLength = std::min<size_t>(data[0] * 2u, restSize);
    const size_t bodyLength = std::min<size_t>(static_cast<size_t>(data[1]) * 16u, restSize - keyLength);
    vek_buf payload;
    std::string error;
    const bool opened = decrypt_buf(rest, static_cast<uint32_t>(keyLength), rest + keyLength,
                                    static_cast<uint32_t>(bodyLength), rest + keyLength + bodyLength,
                                    static_cast<uint32_t>(restSize - keyLength - bodyLength), payload, error);
    if (opened) {
        FuzzCheck(error.empty());
        FuzzCheck(payload.size() <= envelope_format::kMaxPayloadLength);
    } else {
        FuzzCheck(!error.empty());
        FuzzCheck(payload.size() == 0);
    }
    return 0;
}
