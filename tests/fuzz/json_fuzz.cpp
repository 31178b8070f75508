// The JSON document model: any text either fails to parse or gives a tree
// whose written form parses again to the same written form.
#include <stdexcept>
#include <string>

#include "FuzzTarget.h"
#include "vek/json/vek_json.h"

KORVID_FUZZ_TARGET(json) {
    vek_json parser;
    std::shared_ptr<vek_json_generic> root;
    try {
        root = parser.parse(reinterpret_cast<const char*>(data), static_cast<uint32_t>(size));
    } catch (const std::runtime_error&) {
        return 0;  // text beyond U+FFFF, refused by the wide-string conversion
    }
    if (!root) {
        FuzzCheck(!parser.get_last_error_msg().empty());
        return 0;
    }
    std::string text;
    try {
        text = vek_json::dump(root);
    } catch (const std::runtime_error&) {
        return 0;  // a real JSON cannot hold, or text with no UTF-8 form
    }
    vek_json again;
    auto reread = again.parse(text.data(), static_cast<uint32_t>(text.size()));
    FuzzCheck(reread);
    FuzzCheck(vek_json::dump(reread) == text);
    return 0;
}
