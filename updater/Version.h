/*
 * Declares an immutable version value that is created on the heap by its factory and handed out as
 * IVersion.
 */
#pragma once
// See IVersion.h for the contract.
#include <cstdint>
#include <memory>
#include <string>

#include "contracts/IVersion.h"
#include "vek/base/VekDeleter.h"

class Version : public IVersion, public VekDeleter {
public:
    // Never returns an empty pointer; throws only std::bad_alloc.
    static std::shared_ptr<IVersion> CreateInstance(uint32_t major, uint32_t minor, uint32_t build);

    std::string GetString() const override;
    uint32_t GetMajor() const override;
    uint32_t GetMinor() const override;
    uint32_t GetBuild() const override;

    void DeleteInstance() override;

private:
    Version(uint32_t major, uint32_t minor, uint32_t build);
    // Private, so no Version can live on the stack, where DeleteInstance would delete memory that
    // new never returned.
    ~Version() override = default;

    // Const parts can be read from several threads without a lock.
    const uint32_t major_;
    const uint32_t minor_;
    const uint32_t build_;
};
