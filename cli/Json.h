#pragma once
// Building the JSON results of --json with the runtime library's document
// model, so that they are written by the same writer as every JSON file of
// the system. Text given as UTF-8 that is not valid UTF-8 throws the
// converter's runtime error.
#include <cstdint>
#include <memory>
#include <string>

#include "vek/json/vek_json.h"

class Json {
public:
    using Node = std::shared_ptr<vek_json_generic>;
    using Object = std::shared_ptr<vek_json_object>;
    using Array = std::shared_ptr<vek_json_array>;

    static Object NewObject();
    static Array NewArray();
    static Node Text(const std::string& utf8);
    static Node Text(const std::wstring& text);
    static Node Int(int64_t value);
    static Node Bool(bool value);
    static Node Null();

    static void Add(const Object& object, const char* key, const Node& value);
    static void Append(const Array& array, const Node& value);

    // The writer's layout (tab indentation, one member per line).
    static std::string Document(const Node& root);
    // The same on one line, for a stream of events (one object per line).
    static std::string Line(const Node& root);
};
