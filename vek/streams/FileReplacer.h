#pragma once
// Replaces a file's whole content so that a crash, a full disk, a pulled
// drive or a power loss leaves either the old file or the new one, never an
// empty or cut-off file: the bytes go to a temporary file beside the target,
// reach the device, and are renamed over the target in one step. On failure
// the temporary file is removed and the target is left as it was. Nothing
// here throws.
//
// The folder may belong to someone else (a USB drive anyone can prepare): a
// stale entry at the temporary name, even a link to a file elsewhere, is
// itself removed (never what it points to), and the temporary file is then
// made new, failing if anything got in the way meanwhile. The rename puts the
// new file in place of a link at the target, again without following it.
#include <string>

class FileReplacer {
public:
    enum class Result {
        Done,
        CannotCreate,  // the temporary file, or the target in place of what
                       // stands at its name (a folder), cannot be created
        Failed,        // writing, flushing or renaming failed
    };

    static Result Replace(const std::wstring& target, const std::wstring& temp, const std::string& bytes);
};
