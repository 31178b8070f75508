#include "services/FileUtil.h"

#include "services/CacheDir.h"
#include "vek/streams/StreamHelpers.h"
#include "vek/files/VekFileIO.h"
#include "vek/streams/VekFileStreamFactory.h"
#include "vek/files/vek_file.h"

std::shared_ptr<IFileUtil> FileUtil::CreateInstance() {
    return std::shared_ptr<IFileUtil>(new FileUtil(), VekDeleter::deleter());
}

void FileUtil::DeleteInstance() { delete this; }

// The old entry goes first and the file is then made new: opening an
// existing entry would write through a link planted there (a dangling one
// included) into a file elsewhere. Whatever cannot be removed (a folder)
// makes the creation fail.
std::shared_ptr<IBlockingStream> FileUtil::Create(const std::wstring& path) {
    vek_delete(path);
    return VekFileStreamFactory::CreateInstance(path, VEK_OPEN_CREATE_NEW);
}

std::shared_ptr<IBlockingStream> FileUtil::Open(const std::wstring& path) {
    return VekFileStreamFactory::CreateInstance(path, VEK_OPEN_READ_NOLINK);
}

std::string FileUtil::ReadFile(const std::wstring& path) { return StreamHelpers::StreamToString(Open(path).get()); }

void FileUtil::Delete(const std::wstring& path) { VekFileIO::Delete(path); }

bool FileUtil::FileExists(const std::wstring& path) { return VekFileIO::FileExists(path); }

std::wstring FileUtil::GetCurrentDir() { return VekFileIO::GetCurrentDir(); }

std::wstring FileUtil::GetCacheDir() { return CacheDir::GetCacheDir(); }
