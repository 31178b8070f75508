/*
 * Makes zip readers through Unzip, which opens the archive during creation, so a bad path fails
 * here and not at the first read.
 */
#include "services/UnzipFactory.h"

#include "services/Unzip.h"

std::shared_ptr<IUnzipFactory> UnzipFactory::CreateInstance() {
    return std::shared_ptr<IUnzipFactory>(new UnzipFactory(), VekDeleter::deleter());
}

std::shared_ptr<IUnzip> UnzipFactory::CreateUnzipInstance(const std::wstring& archivePath) {
    return Unzip::CreateInstance(archivePath);
}

void UnzipFactory::DeleteInstance() { delete this; }
