#pragma once
// Writes a folder that looks like a Korvid USB drive, for trying the manager
// and measuring the window without a real drive. Shared by make-demo-drive
// and the window benchmark.
//
// Errors: throws std::runtime_error naming the file that could not be made.
#include <cstddef>
#include <string>

namespace demo_drive {

// Makes root with the folders "korvid" and "disc" and, in "disc", three
// images: two licensed ones named by their length (sparse files of a few
// gigabytes that take a few bytes of disk) and an older one. Older images
// are added until the drive holds `images`; with longNames their file names
// are far longer than a column of the disc table.
void Make(const std::string& root, size_t images, bool longNames);

}  // namespace demo_drive
