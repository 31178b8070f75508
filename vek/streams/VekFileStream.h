#pragma once
// A blocking stream over one open file, which it owns and closes when the
// last shared pointer goes. Every open mode reports that it can read, write
// and seek; what the mode forbids simply moves 0 bytes. One thread at a time.
// GetLength, GetPosition and Truncate throw std::runtime_error
// ("vek_get_size failed", "vek_tell failed", "Truncate failed").
#include <memory>
#include <string>

#include "vek/streams/IVekFileStream.h"
#include "vek/base/VekDeleter.h"
#include "vek/files/vek_file.h"

class VekFileStream : public IVekFileStream, public VekDeleter {
public:
    // Answer an empty pointer when the file cannot be opened.
    static std::shared_ptr<IBlockingStream> GetInstance(const std::string& path, open_type mode);
    static std::shared_ptr<IBlockingStream> GetInstance(const std::wstring& path, open_type mode);
    static std::shared_ptr<IVekFileStream> GetInstanceFileStream(const std::string& path, open_type mode);
    static std::shared_ptr<IVekFileStream> GetInstanceFileStream(const std::wstring& path, open_type mode);

    uint32_t Read(void* destination, uint32_t length) override;
    uint32_t Write(const void* source, uint32_t length) override;
    bool Seek(int64_t offset, seek_type origin) override;
    uint64_t GetLength() override;
    uint64_t GetPosition() override;
    bool CanRead() override;
    bool CanWrite() override;
    bool CanSeek() override;
    void Truncate(uint64_t length) override;
    bool Flush() override;
    void DeleteInstance() override;

    VekFileStream(const VekFileStream&) = delete;
    VekFileStream& operator=(const VekFileStream&) = delete;

private:
    explicit VekFileStream(vek_io* file);
    ~VekFileStream() override;
    static std::shared_ptr<VekFileStream> Wrap(vek_io* file);

    vek_io* file_;
};
