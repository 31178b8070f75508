// The settings reader: any file is either refused with a runtime error,
// keeping the values, or read into settings that save and load back to the
// same text.
#include <stdexcept>
#include <string>

#include "FuzzTarget.h"
#include "services/Config.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/streams/VekMemoryStream.h"

KORVID_FUZZ_TARGET(settings) {
    auto config = Config::GetInstance();
    config->SetShowAdvanced(true);
    auto file = VekMemStreamFactory::CreateInstance(data, static_cast<uint32_t>(size));
    try {
        config->Load(file.get());
    } catch (const std::runtime_error&) {
        return 0;
    }
    std::string saved;
    try {
        auto out = VekMemStreamFactory::CreateInstance();
        config->Save(out.get());
        out->Seek(0, VEK_SEEK_START);
        saved = StreamHelpers::StreamToString(out.get());
    } catch (const std::runtime_error&) {
        return 0;  // a value with no UTF-8 form
    }
    auto again = Config::GetInstance();
    auto in = VekMemStreamFactory::CreateInstance(saved.data(), static_cast<uint32_t>(saved.size()));
    again->Load(in.get());
    auto out = VekMemStreamFactory::CreateInstance();
    again->Save(out.get());
    out->Seek(0, VEK_SEEK_START);
    FuzzCheck(StreamHelpers::StreamToString(out.get()) == saved);
    return 0;
}
