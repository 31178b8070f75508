#pragma once
// One disc image on a Korvid drive, as identification names it. A plain
// value; copies are independent.
#include <list>
#include <string>

struct DiscInfo {
    // The image's file name without its folder.
    std::wstring fileName;
    // UTF-8: from the ID database or from the image itself; may be empty.
    std::string discName;
    // UTF-8 names of the laserdisc players the image is meant for, in order.
    std::list<std::string> playerNames;
};
