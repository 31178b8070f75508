// The manifest reader: any text is either refused with a runtime error or
// gives a version whose manifest text reads back to the same version.
#include <stdexcept>
#include <string>

#include "FuzzTarget.h"
#include "updater/Manifest.h"

KORVID_FUZZ_TARGET(manifest) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<IManifest> manifest;
    try {
        manifest = Manifest::CreateInstance(text);
    } catch (const std::runtime_error&) {
        return 0;
    }
    FuzzCheck(manifest->GetVersion());
    auto again = Manifest::CreateInstance(manifest->Serialize());
    FuzzCheck(again->GetVersion()->GetString() == manifest->GetVersion()->GetString());
    return 0;
}
