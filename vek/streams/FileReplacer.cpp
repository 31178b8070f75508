#include "vek/streams/FileReplacer.h"

#include <algorithm>

#include "vek/streams/VekFileStream.h"
#include "vek/files/vek_file.h"

namespace {

bool WriteAll(IVekFileStream& stream, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const uint32_t chunk = static_cast<uint32_t>(std::min<size_t>(bytes.size() - done, 1u << 20));
        const uint32_t put = stream.Write(bytes.data() + done, chunk);
        if (put == 0 || put > chunk) return false;
        done += put;
    }
    return true;
}

}  // namespace

FileReplacer::Result FileReplacer::Replace(const std::wstring& target, const std::wstring& temp,
                                           const std::string& bytes) {
    // Whatever is left there: a file from a save cut short, or a planted link.
    vek_delete(temp);
    auto stream = VekFileStream::GetInstanceFileStream(temp, VEK_OPEN_CREATE_NEW);
    if (!stream) return Result::CannotCreate;
    const bool written = WriteAll(*stream, bytes) && stream->Flush();
    stream.reset();
    // A folder standing at the target's name means the file cannot be made
    // there, which is not the same as a write that failed.
    const bool replaceable = vek_can_replace(target);
    if (written && replaceable && vek_move(target, temp)) return Result::Done;
    vek_delete(temp);
    return written && !replaceable ? Result::CannotCreate : Result::Failed;
}
