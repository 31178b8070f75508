#pragma once
// A download stopped because the server offered more than the file may have.
// Unlike a dropped line or a silent server, this is no reason to keep what
// came for a later attempt: the owner removes the partial file.
#include <stdexcept>
#include <string>

class DownloadRefused : public std::runtime_error {
public:
    explicit DownloadRefused(const std::string& message) : std::runtime_error(message) {}
};
