#include "services/Unzip.h"

#include "vek/zip/VekUnzipFactory.h"

std::shared_ptr<IUnzip> Unzip::CreateInstance(const std::wstring& archivePath) {
    // Owned from the first moment, so an archive that cannot be opened does
    // not leak the half-made object.
    std::unique_ptr<Unzip, VekDeleter::deleter> unzip(new Unzip(archivePath));
    unzip->Init();
    return std::shared_ptr<IUnzip>(unzip.release(), VekDeleter::deleter());
}

void Unzip::Init() { archive_ = VekUnzipFactory::CreateInstance(archivePath_); }

vek_buf Unzip::ReadFile(const std::string& name) { return archive_->ReadFile(name); }

void Unzip::TestAll(IVekZipNotify* notify) { archive_->TestAll(notify); }

void Unzip::ExtractAll(const std::wstring& folder, IVekZipNotify* notify) { archive_->ExtractAll(folder, notify); }

void Unzip::ExtractAllInto(vek_tree* folder, const std::wstring& name, IVekZipNotify* notify) {
    archive_->ExtractAllInto(folder, name, notify);
}

void Unzip::DeleteInstance() { delete this; }
