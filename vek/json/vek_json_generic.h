#pragma once
// Base of every node of a JSON tree. Nodes are made only by the GetInstance
// of their class and live as long as any shared pointer holds them. A tree
// belongs to one thread at a time. The casts throw std::runtime_error
// "Invalid JSON cast" when the node is of another kind.

class vek_json_object;
class vek_json_array;
class vek_json_string;
class vek_json_int;
class vek_json_double;
class vek_json_boolean;
class vek_json_null;

enum vek_json_type : int {
    VEK_JSON_OBJECT = 0,
    VEK_JSON_ARRAY = 1,
    VEK_JSON_STRING = 2,
    VEK_JSON_INT = 3,
    VEK_JSON_DOUBLE = 4,
    VEK_JSON_BOOLEAN = 5,
    VEK_JSON_NULL = 6,
};

class vek_json_generic {
public:
    virtual vek_json_type GetType() = 0;

    vek_json_object* ToObject();
    vek_json_array* ToArray();
    vek_json_string* ToString();
    vek_json_int* ToInt();
    vek_json_double* ToDouble();
    vek_json_boolean* ToBoolean();
    vek_json_null* ToNull();

    [[noreturn]] static void ThrowInvalidCastException();

protected:
    // Released through VekDeleter::DeleteInstance by the owning pointers.
    virtual ~vek_json_generic() = default;

private:
    void Expect(vek_json_type type);
};
