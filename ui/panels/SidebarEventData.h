#pragma once
// SidebarEventData: the user data of each sidebar entry's click binding, a
// drive's root path or, for a board entry, the board's address. The toolkit
// owns each one with its binding.
#include <wx/object.h>

#include <string>
#include <utility>

class SidebarEventData : public wxObject {
public:
    SidebarEventData(std::wstring rootPath, std::string address)
        : rootPath(std::move(rootPath)), address(std::move(address)) {}

    std::wstring rootPath;
    std::string address;
};
