/*
 * Implements the checked downcasts from the base node to each concrete kind. Each cast first
 * compares the node's own GetType answer with the wanted kind, then converts the pointer.
 */
#include "vek/json/vek_json_generic.h"

#include <stdexcept>

#include "vek/json/vek_json_array.h"
#include "vek/json/vek_json_boolean.h"
#include "vek/json/vek_json_double.h"
#include "vek/json/vek_json_int.h"
#include "vek/json/vek_json_null.h"
#include "vek/json/vek_json_object.h"
#include "vek/json/vek_json_string.h"

void vek_json_generic::ThrowInvalidCastException() { throw std::runtime_error("Invalid JSON cast"); }

// Throws on a mismatch, so the casts never return null.
void vek_json_generic::Expect(vek_json_type type) {
    if (GetType() != type) ThrowInvalidCastException();
}

vek_json_object* vek_json_generic::ToObject() {
    Expect(VEK_JSON_OBJECT);
    // static_cast checks nothing at run time, so the Expect call must stay before it. The pointer
    // returned shares no ownership and is valid only while the node lives.
    return static_cast<vek_json_object*>(this);
}

vek_json_array* vek_json_generic::ToArray() {
    Expect(VEK_JSON_ARRAY);
    return static_cast<vek_json_array*>(this);
}

vek_json_string* vek_json_generic::ToString() {
    Expect(VEK_JSON_STRING);
    return static_cast<vek_json_string*>(this);
}

vek_json_int* vek_json_generic::ToInt() {
    Expect(VEK_JSON_INT);
    return static_cast<vek_json_int*>(this);
}

vek_json_double* vek_json_generic::ToDouble() {
    Expect(VEK_JSON_DOUBLE);
    return static_cast<vek_json_double*>(this);
}

vek_json_boolean* vek_json_generic::ToBoolean() {
    Expect(VEK_JSON_BOOLEAN);
    return static_cast<vek_json_boolean*>(this);
}

vek_json_null* vek_json_generic::ToNull() {
    Expect(VEK_JSON_NULL);
    return static_cast<vek_json_null*>(this);
}
