/*
 * Puts the file, stream and cache folder helpers behind the IFileUtil interface, mostly by
 * forwarding each call to one of them.
 */
#include "app/FileUtil.h"

#include "app/CacheDir.h"
#include "vek/StreamHelpers.h"
#include "vek/VekFileIO.h"
#include "vek/VekFileStreamFactory.h"

std::shared_ptr<IFileUtil> FileUtil::CreateInstance() {
    return std::shared_ptr<IFileUtil>(new FileUtil(), VekDeleter::deleter());
}

// The object must come from new, as in CreateInstance, and nothing may touch it after this call.
void FileUtil::DeleteInstance() { delete this; }

// Opening for reading and writing keeps what a file already holds, so an
// old file goes first and the stream starts empty.
std::shared_ptr<IBlockingStream> FileUtil::Create(const std::wstring& path) {
    if (VekFileIO::FileExists(path)) VekFileIO::Delete(path);
    return VekFileStreamFactory::CreateInstance(path, VEK_OPEN_READWRITE);
}

std::shared_ptr<IBlockingStream> FileUtil::Open(const std::wstring& path) {
    return VekFileStreamFactory::CreateInstance(path, VEK_OPEN_READ);
}

// The temporary shared pointer from Open lives until the whole expression ends, which keeps the
// raw pointer valid for the length of the StreamToString call.
std::string FileUtil::ReadFile(const std::wstring& path) { return StreamHelpers::StreamToString(Open(path).get()); }

void FileUtil::Delete(const std::wstring& path) { VekFileIO::Delete(path); }

bool FileUtil::FileExists(const std::wstring& path) { return VekFileIO::FileExists(path); }

std::wstring FileUtil::GetCurrentDir() { return VekFileIO::GetCurrentDir(); }

std::wstring FileUtil::GetCacheDir() { return CacheDir::GetCacheDir(); }
