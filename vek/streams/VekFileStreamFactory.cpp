/*
 * Passes each open on to VekFileStream and differs in how failure is reported: GetInstance hands
 * back the empty pointer, while the Create forms turn it into an exception, so their callers can
 * use the result unchecked. Narrow and wide overloads take the same steps, apart from converting
 * the path for the message.
 */
#include "vek/streams/VekFileStreamFactory.h"

#include <stdexcept>

#include "vek/streams/VekFileStream.h"
#include "vek/text/vekm_utf8.h"

namespace {

// For the path "a.txt" the message is "a.txt could not be opened".
[[noreturn]] void ThrowNotOpened(const std::string& path) { throw std::runtime_error(path + " could not be opened"); }

}  // namespace

std::shared_ptr<IBlockingStream> VekFileStreamFactory::GetInstance(const std::string& path, open_type mode) {
    return VekFileStream::GetInstance(path, mode);
}

std::shared_ptr<IBlockingStream> VekFileStreamFactory::GetInstance(const std::wstring& path, open_type mode) {
    return VekFileStream::GetInstance(path, mode);
}

std::shared_ptr<IBlockingStream> VekFileStreamFactory::CreateInstance(const std::string& path, open_type mode) {
    auto stream = VekFileStream::GetInstance(path, mode);
    if (!stream) ThrowNotOpened(path);
    return stream;
}

std::shared_ptr<IBlockingStream> VekFileStreamFactory::CreateInstance(const std::wstring& path, open_type mode) {
    auto stream = VekFileStream::GetInstance(path, mode);
    // The file is opened with the wide path itself; the conversion serves the narrow exception
    // text and runs only after a failure.
    if (!stream) ThrowNotOpened(vekm::ToUTF8Ex(path));
    return stream;
}

std::shared_ptr<IVekFileStream> VekFileStreamFactory::CreateInstanceFileStream(const std::string& path,
                                                                               open_type mode) {
    // The same check as in CreateInstance, but this pointer type also gives access to Truncate and
    // Flush.
    auto stream = VekFileStream::GetInstanceFileStream(path, mode);
    if (!stream) ThrowNotOpened(path);
    return stream;
}

std::shared_ptr<IVekFileStream> VekFileStreamFactory::CreateInstanceFileStream(const std::wstring& path,
                                                                               open_type mode) {
    auto stream = VekFileStream::GetInstanceFileStream(path, mode);
    if (!stream) ThrowNotOpened(vekm::ToUTF8Ex(path));
    return stream;
}
