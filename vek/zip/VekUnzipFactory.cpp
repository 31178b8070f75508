/*
 * Forwards creation to VekUnzip, so callers need only the interface.
 */
#include "vek/zip/VekUnzipFactory.h"

#include "vek/zip/VekUnzip.h"

std::shared_ptr<IVekUnzip> VekUnzipFactory::CreateInstance(const std::wstring& path) {
    return VekUnzip::CreateInstance(path);
}
