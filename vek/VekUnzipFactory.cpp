/*
 * Passes the archive path on; errors thrown by VekUnzip::CreateInstance reach the caller.
 */
#include "vek/VekUnzipFactory.h"

#include "vek/VekUnzip.h"

std::shared_ptr<IVekUnzip> VekUnzipFactory::CreateInstance(const std::wstring& path) {
    return VekUnzip::CreateInstance(path);
}
