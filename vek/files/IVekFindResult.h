#pragma once
// One entry of a folder listing. Immutable.
#include <string>

class IVekFindResult {
public:
    // The entry's name without its folder.
    virtual std::wstring GetName() = 0;
    // True for folders, also for links to folders.
    virtual bool IsDirectory() = 0;
    virtual ~IVekFindResult() = default;
};
