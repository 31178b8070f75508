#pragma once
#include <memory>
#include <string>

#include "vek/zip/IVekUnzip.h"

class VekUnzipFactory {
public:
    // Never returns empty; throws as VekUnzip::CreateInstance.
    static std::shared_ptr<IVekUnzip> CreateInstance(const std::wstring& path);
};
