/*
 * Puts a stream object around a vek_io handle: the factories open the file and pass the handle to
 * Wrap, the methods work on it, and the destructor closes it. Failed transfers become a count of 0
 * and failed seeks or flushes false, while size, position and truncation errors throw.
 */
#include "vek/streams/VekFileStream.h"

#include <stdexcept>

std::shared_ptr<VekFileStream> VekFileStream::Wrap(vek_io* file) {
    // A failed open ends here, so file_ is non-null in every stream and the methods use it
    // unchecked.
    if (!file) return nullptr;
    try {
        return std::shared_ptr<VekFileStream>(new VekFileStream(file), VekDeleter::deleter());
    } catch (...) {
        vek_close(file);
        throw;
    }
}

// Converting to the interface pointer keeps the deleter that Wrap stored, which matters because
// the interface's own destructor is protected.
std::shared_ptr<IBlockingStream> VekFileStream::GetInstance(const std::string& path, open_type mode) {
    return Wrap(vek_open(path, mode));
}

std::shared_ptr<IBlockingStream> VekFileStream::GetInstance(const std::wstring& path, open_type mode) {
    return Wrap(vek_open(path, mode));
}

std::shared_ptr<IVekFileStream> VekFileStream::GetInstanceFileStream(const std::string& path, open_type mode) {
    return Wrap(vek_open(path, mode));
}

std::shared_ptr<IVekFileStream> VekFileStream::GetInstanceFileStream(const std::wstring& path, open_type mode) {
    return Wrap(vek_open(path, mode));
}

VekFileStream::VekFileStream(vek_io* file) : file_(file) {}

// The result of closing is not reported, so a caller that must know its data arrived calls Flush
// before letting go of the stream.
VekFileStream::~VekFileStream() { vek_close(file_); }

void VekFileStream::DeleteInstance() { delete this; }

uint32_t VekFileStream::Read(void* destination, uint32_t length) {
    uint32_t got = 0;
    // On failure any partial count is dropped, and the caller sees the same 0 as at the end of the
    // file.
    return vek_read(destination, length, &got, file_) ? got : 0;
}

uint32_t VekFileStream::Write(const void* source, uint32_t length) {
    uint32_t put = 0;
    return vek_write(source, length, &put, file_) ? put : 0;
}

bool VekFileStream::Seek(int64_t offset, seek_type origin) { return vek_seek(offset, origin, file_); }

uint64_t VekFileStream::GetLength() {
    uint64_t size = 0;
    // Zero is a valid length, so it could not signal the failure.
    if (!vek_get_size(&size, file_)) throw std::runtime_error("vek_get_size failed");
    return size;
}

uint64_t VekFileStream::GetPosition() {
    uint64_t position = 0;
    if (!vek_tell(&position, file_)) throw std::runtime_error("vek_tell failed");
    return position;
}

bool VekFileStream::CanRead() { return true; }

bool VekFileStream::CanWrite() { return true; }

bool VekFileStream::CanSeek() { return true; }

bool VekFileStream::Flush() { return vek_flush(file_); }

void VekFileStream::Truncate(uint64_t length) {
    if (!vek_truncate(length, file_)) throw std::runtime_error("Truncate failed");
}
