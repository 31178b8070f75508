/*
 * Converts JSON text to the node classes and back. Parsing lets jansson build its own tree, copies
 * that tree recursively into nodes with wide strings, then releases the jansson tree. Writing
 * walks the nodes recursively and appends to one wide string, which becomes UTF-8 only at the end.
 * Object and array functions call back into a helper that picks the node kind, so nesting depth is
 * also call depth.
 */
#include "vek/json/vek_json.h"

#include <jansson.h>

#include <charconv>
#include <cmath>
#include <stdexcept>

#include "vek/text/numstr.h"
#include "vek/text/vekm_utf8.h"

namespace {

// Drops the reference that json_loadb hands over, also when decoding throws halfway.
struct JanssonRelease {
    void operator()(json_t* value) const { json_decref(value); }
};

std::shared_ptr<vek_json_generic> vek_json_decode_helper(json_t* value);

std::shared_ptr<vek_json_object> do_object_decode(json_t* object) {
    auto node = vek_json_object::GetInstance();
    // Iterators, keys and values are borrowed from the jansson object, so nothing is released
    // here; the key is copied into the wide string before that object goes away.
    for (void* it = json_object_iter(object); it; it = json_object_iter_next(object, it)) {
        std::wstring key = vekm::FromUTF8ExW(json_object_iter_key(it));
        node->GetChildren().push_back({std::move(key), vek_json_decode_helper(json_object_iter_value(it))});
    }
    return node;
}

std::shared_ptr<vek_json_array> do_array_decode(json_t* array) {
    auto node = vek_json_array::GetInstance();
    const size_t count = json_array_size(array);
    node->GetChildren().reserve(count);
    for (size_t i = 0; i < count; ++i) node->GetChildren().push_back(vek_json_decode_helper(json_array_get(array, i)));
    return node;
}

std::shared_ptr<vek_json_generic> vek_json_decode_helper(json_t* value) {
    switch (json_typeof(value)) {
        case JSON_OBJECT: return do_object_decode(value);
        case JSON_ARRAY: return do_array_decode(value);
        case JSON_STRING:
            // The explicit length is used instead of searching for a terminator.
            return vek_json_string::GetInstance(
                vekm::FromUTF8ExW(std::string(json_string_value(value), json_string_length(value))));
        case JSON_INTEGER: return vek_json_int::GetInstance(json_integer_value(value));
        case JSON_REAL: return vek_json_double::GetInstance(json_real_value(value));
        case JSON_TRUE: return vek_json_boolean::GetInstance(true);
        case JSON_FALSE: return vek_json_boolean::GetInstance(false);
        case JSON_NULL: break;
    }
    // JSON null leaves the switch and ends here, so the caller gets a node and not an empty
    // pointer.
    return vek_json_null::GetInstance();
}

// Widens char by char, which is right for ASCII only; the callers pass number text.
std::wstring Widen(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

std::wstring get_indentation(unsigned level) { return std::wstring(level, L'\t'); }

// The number formatter answers "(overflow)" above 2^62, which is not JSON.
// Doubles that large are whole numbers, so they are written out in full in
// the same two-decimal form; values JSON cannot hold at all are refused.
std::wstring EncodeReal(double value) {
    // Must come first: a NaN fails the comparison below and would reach to_chars, which writes it
    // as a word.
    if (!std::isfinite(value)) throw std::runtime_error("Real number cannot be written as JSON");
    if (std::fabs(value) <= 4611686018427387904.0) return Widen(numstr::ToStr(value, 0, 0, 2));
    // Large enough for any double: the largest has 309 digits before the point, and a sign, the
    // point and two decimals make 313. For example, 1e19 becomes 10000000000000000000.00.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    return Widen(std::string(buffer, result.ptr));
}

void vek_json_encode_helper(std::wstring& out, vek_json_generic* node, unsigned level);

// Members are indented one level deeper than the braces: key a with integer 1 at level 0 gives an
// opening brace, a line with a tab and "a": 1, and the closing brace. An empty object gives the
// two braces with an empty line between them. A repeated key is written each time it occurs.
void do_object_encode(std::wstring& out, vek_json_object* object, unsigned level) {
    out += L"{\n";
    bool first = true;
    for (const vek_json_keypair& pair : object->GetChildren()) {
        if (!first) out += L",\n";
        first = false;
        out += get_indentation(level + 1);
        out += L'"';
        out += vek_json::escape_string(pair.key);
        out += L"\": ";
        vek_json_encode_helper(out, pair.value.get(), level + 1);
    }
    out += L'\n';
    out += get_indentation(level);
    out += L'}';
}

void do_array_encode(std::wstring& out, vek_json_array* array, unsigned level) {
    out += L"[\n";
    bool first = true;
    for (const std::shared_ptr<vek_json_generic>& element : array->GetChildren()) {
        // The separator goes before each element except the first, so no comma trails the last
        // one, which JSON forbids.
        if (!first) out += L",\n";
        first = false;
        out += get_indentation(level + 1);
        vek_json_encode_helper(out, element.get(), level + 1);
    }
    out += L'\n';
    out += get_indentation(level);
    out += L']';
}

// An empty pointer left in a tree built by code is written as null.
void vek_json_encode_helper(std::wstring& out, vek_json_generic* node, unsigned level) {
    if (!node) {
        out += L"null";
        return;
    }
    // Each case casts to the kind just tested, so these casts do not throw as long as GetType is
    // consistent.
    switch (node->GetType()) {
        case VEK_JSON_OBJECT: do_object_encode(out, node->ToObject(), level); return;
        case VEK_JSON_ARRAY: do_array_encode(out, node->ToArray(), level); return;
        case VEK_JSON_STRING:
            out += L'"';
            out += vek_json::escape_string(node->ToString()->GetValue());
            out += L'"';
            return;
        case VEK_JSON_INT: out += Widen(numstr::ToStr(node->ToInt()->GetValue(), 10, 0)); return;
        case VEK_JSON_DOUBLE: out += EncodeReal(node->ToDouble()->GetValue()); return;
        case VEK_JSON_BOOLEAN: out += node->ToBoolean()->GetValue() ? L"true" : L"false"; return;
        case VEK_JSON_NULL: out += L"null"; return;
    }
    // Reached only when GetType answers a value outside the enumeration.
    vek_json_generic::ThrowInvalidCastException();
}

}  // namespace

vek_json::vek_json() : root_(vek_json_object::GetInstance()) {}

std::shared_ptr<vek_json_generic> vek_json::parse(const char* text, uint32_t length) {
    static const char kEmpty[] = "";
    json_error_t error;
    // Null text is passed as zero bytes whatever length says, and ends as a parse error. With
    // flags 0 jansson refuses a top level that is neither object nor array, an escaped NUL in a
    // string, and an integer too large for its type; of repeated keys it keeps the last value.
    std::unique_ptr<json_t, JanssonRelease> value(json_loadb(text ? text : kEmpty, text ? length : 0, 0, &error));
    if (!value) {
        last_error_ = "Parse error: " + std::string(error.text) + " (line:" + std::to_string(error.line) +
                      " column:" + std::to_string(error.column) + " position:" + std::to_string(error.position) + ")";
        return nullptr;
    }
    // Built aside, so a conversion error leaves the previous root in place.
    std::shared_ptr<vek_json_generic> root;
    if (json_is_array(value.get())) {
        root = do_array_decode(value.get());
    } else {
        // The top level can only be an object here, because jansson has refused everything else.
        root = do_object_decode(value.get());
    }
    root_ = root;
    return root;
}

// Works on the node passed in, not on the root kept by parse. Only the top node is checked here;
// an empty pointer deeper down is accepted.
std::string vek_json::dump(const std::shared_ptr<vek_json_generic>& node) {
    if (!node || (node->GetType() != VEK_JSON_OBJECT && node->GetType() != VEK_JSON_ARRAY)) {
        throw std::runtime_error("Root must be either an object or an array");
    }
    std::wstring text;
    vek_json_encode_helper(text, node.get(), 0);
    return vekm::ToUTF8Ex(text);
}

std::string vek_json::get_last_error_msg() const { return last_error_; }

std::wstring vek_json::escape_string(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size() + 2);
    for (wchar_t c : text) {
        // A bare quote would end the string early and a bare backslash would start an escape. Both
        // must be replaced, as must the control characters.
        switch (c) {
            case L'"': out += L"\\\""; break;
            case L'\\': out += L"\\\\"; break;
            case L'\b': out += L"\\b"; break;
            case L'\t': out += L"\\t"; break;
            case L'\n': out += L"\\n"; break;
            case L'\f': out += L"\\f"; break;
            case L'\r': out += L"\\r"; break;
            default:
                // Unsigned, so that it means the same for a 16-bit (Windows)
                // and a signed 32-bit wchar_t.
                if (static_cast<uint32_t>(c) < 0x20) {
                    out += L"\\u" + Widen(numstr::ToStr(static_cast<unsigned int>(c), 16, 4));
                } else {
                    // Everything else passes unchanged, non-ASCII included; dump turns it into
                    // UTF-8 later.
                    out += c;
                }
        }
    }
    return out;
}
