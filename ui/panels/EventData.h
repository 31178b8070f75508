#pragma once
// EventData: the user data of each disc table control's binding, which
// control it is and the image file name, the key of its policy entry. The
// toolkit owns each one with its binding; the table renames it when a row
// moves to another image.
#include <wx/object.h>

#include <cstdint>
#include <string>
#include <utility>

class EventData : public wxObject {
public:
    static constexpr int32_t kStartupDisc = 0;
    static constexpr int32_t kInstantSeeking = 1;

    EventData(int32_t kind, std::wstring fileName) : kind(kind), fileName(std::move(fileName)) {}

    int32_t kind;
    std::wstring fileName;
};
