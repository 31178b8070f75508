#pragma once
// An immutable three-part version major.minor.build. Callable from any
// thread; nothing here throws (apart from std::bad_alloc). Released through
// VekDeleter::DeleteInstance by the shared pointer of its factory.
#include <cstdint>
#include <string>

class IVersion {
public:
    // "v" and the three parts in decimal joined by ".": v1.0.25.
    virtual std::string GetString() const = 0;
    virtual uint32_t GetMajor() const = 0;
    virtual uint32_t GetMinor() const = 0;
    virtual uint32_t GetBuild() const = 0;

    virtual ~IVersion() = default;
};
