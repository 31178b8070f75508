#include "vek/volumes/vek_drive_roots.h"

// Every drive letter from C to Z; A and B are never looked at.
std::vector<std::wstring> drive_candidate_roots() {
    std::vector<std::wstring> roots;
    for (wchar_t letter = L'C'; letter <= L'Z'; ++letter) roots.push_back(std::wstring(1, letter) + L":\\");
    return roots;
}
