// The JSON document model: any text either fails to parse or gives a tree
// whose written form parses again. The written form is not a fixed point at
// once: reals are written with two decimals and a negative one keeps its sign,
// so [-13e-9] is written -0.00, which reads back as -0.0, which is not
// negative and is written 0.00. What the writer promises is that its text
// reads back, and that writing what it read back is stable from then on: the
// second written form, parsed and written again, gives itself.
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
    const std::string second = vek_json::dump(reread);
    vek_json third;
    auto rereadAgain = third.parse(second.data(), static_cast<uint32_t>(second.size()));
    FuzzCheck(rereadAgain);
    FuzzCheck(vek_json::dump(rereadAgain) == second);
    return 0;
}
