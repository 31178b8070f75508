#pragma once
// Opens zip archives for the envelope reader and the update steps, so that
// they can be handed other archives. Stateless; callable from any thread.
#include <memory>
#include <string>

#include "contracts/IUnzip.h"

class IUnzipFactory {
public:
    // Opens the archive at once; throws the zip reader's exceptions.
    virtual std::shared_ptr<IUnzip> CreateUnzipInstance(const std::wstring& archivePath) = 0;

    virtual ~IUnzipFactory() = default;
};
