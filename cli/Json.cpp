/*
 * Wraps the runtime library's node types: callers make nodes with the factories, link them with
 * Add and Append, and hand the root to Document or Line for the text.
 */
#include "cli/Json.h"

#include "cli/CliText.h"

Json::Object Json::NewObject() { return vek_json_object::GetInstance(); }

Json::Array Json::NewArray() { return vek_json_array::GetInstance(); }

Json::Node Json::Text(const std::string& utf8) { return vek_json_string::GetInstance(CliText::Wide(utf8)); }

Json::Node Json::Text(const std::wstring& text) { return vek_json_string::GetInstance(text); }

Json::Node Json::Int(int64_t value) { return vek_json_int::GetInstance(value); }

Json::Node Json::Bool(bool value) { return vek_json_boolean::GetInstance(value); }

Json::Node Json::Null() { return vek_json_null::GetInstance(); }

// Appends without looking for the same key, so a key added twice is stored twice; members keep the
// order in which they were added.
void Json::Add(const Object& object, const char* key, const Node& value) {
    object->GetChildren().push_back({CliText::Wide(key), value});
}

void Json::Append(const Array& array, const Node& value) { array->GetChildren().push_back(value); }

std::string Json::Document(const Node& root) { return vek_json::dump(root); }

// The writer escapes every control character inside strings, so the line
// feeds and tabs left are its layout alone.
std::string Json::Line(const Node& root) {
    const std::string text = vek_json::dump(root);
    std::string line;
    for (char c : text) {
        // Spaces are kept, as they can belong to a string.
        if (c != '\n' && c != '\t') line += c;
    }
    return line;
}
