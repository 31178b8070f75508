#pragma once
// The JSON document model: node classes, the parser (through jansson) and
// the writer. A document and its nodes belong to one thread at a time.
//
// parse reports a syntax error by an empty pointer and keeps the text for
// get_last_error_msg; a key or string beyond U+FFFF throws the runtime error
// of vekm::FromUTF8ExW out of it. dump throws std::runtime_error for a root
// that is not an object or an array ("Root must be either an object or an
// array"), for text that cannot become UTF-8 ("Unable to convert to UTF8")
// and for a real that JSON cannot hold ("Real number cannot be written as
// JSON": not a number or infinite).
#include <cstdint>
#include <memory>
#include <string>

#include "vek/json/vek_json_array.h"
#include "vek/json/vek_json_boolean.h"
#include "vek/json/vek_json_double.h"
#include "vek/json/vek_json_generic.h"
#include "vek/json/vek_json_int.h"
#include "vek/json/vek_json_keypair.h"
#include "vek/json/vek_json_null.h"
#include "vek/json/vek_json_object.h"
#include "vek/json/vek_json_string.h"

class vek_json {
public:
    // The root starts as an empty object.
    vek_json();

    // length bytes of UTF-8 text, no terminator needed. The top level must be
    // an object or an array. Answers the new root, or an empty pointer on a
    // syntax error (the root then stays as it was).
    std::shared_ptr<vek_json_generic> parse(const char* text, uint32_t length);

    // The tree as text: tab indentation, one member or element per line,
    // line feeds, no final line feed, keys in list order. node must be an
    // object or an array.
    //
    // Round trips: the text always parses again, to a tree of the same
    // shape, keys, strings, integers, booleans and nulls. Reals are written
    // with two decimals, a negative one with its sign, so they come back
    // rounded, and one that rounds to zero may lose its sign (-13e-9 is
    // written -0.00, read back as -0.0 and written 0.00). Writing a tree read
    // back from this text is stable: dumping it, parsing and dumping again
    // gives the same text.
    static std::string dump(const std::shared_ptr<vek_json_generic>& node);

    // A key or string value with the writer's escapes, without the quotes;
    // for code that writes JSON of its own that must read back the same.
    static std::wstring escape_string(const std::wstring& text);

    std::string get_last_error_msg() const;

private:
    std::shared_ptr<vek_json_generic> root_;
    std::string last_error_;
};
