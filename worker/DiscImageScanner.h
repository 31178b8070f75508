#pragma once
// Identifies one disc image from its container's first blob, the ID blob
// (blob ID 240): "1LDI" followed by two numbers of an older image, or "2LDI"
// followed by JSON naming a disc ID ("d_id") and player IDs ("p_ids"), which
// the lookups turn into names. Only the header, the index and the ID blob are
// read, so the cost does not grow with the image.
//
// Threading: stateless; the lookups are called on the calling thread, once
// per ID. Errors: std::runtime_error with the messages below; those of the
// file stream (the path, then " could not be opened"), the JSON model
// ("Invalid JSON cast", conversion errors) and the lookups pass through.
//   "Unable to create container", "container header could not be read",
//   "start read failed", "unexpected header ID", "read version ID blob
//   failed", "read version 1 ID contents failed", "unexpected error reading
//   JSON data", "version ID unknown", and "Unable to parse header.  This
//   could be because the image is encrypted and cannot be decrypted.  Error
//   msg: " followed by the JSON parser's message.
#include <cstdint>
#include <functional>
#include <string>

#include "contracts/DiscInfo.h"

class DiscImageScanner {
public:
    static constexpr uint32_t kIdBlobId = 240;
    // The two licensed images carry an encrypted ID blob and are known by
    // their exact length.
    static constexpr uint64_t kDragonsLairLicensedLength = 3276790593ull;
    static constexpr uint64_t kSpaceAceLicensedLength = 3803296516ull;
    // Largest version 2 ID payload read. Real ones are a short JSON object;
    // a longer one is refused as "unexpected error reading JSON data" before
    // anything is read, whatever length a damaged blob header claims.
    static constexpr uint64_t kMaxIdJsonBytes = 1u << 20;

    // The UTF-8 name for an ID, or "" when the ID is unknown.
    using NameLookup = std::function<std::string(uint32_t id)>;

    static DiscInfo Scan(const std::wstring& path, const NameLookup& discName, const NameLookup& playerName);
};
