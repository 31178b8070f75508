#pragma once
// Conversions between the system's wide texts (paths, file names) and the
// UTF-8 the program writes, lenient where the text is only shown.
#include <string>

class CliText {
public:
    // For output: characters UTF-8 cannot hold are left out.
    static std::string Utf8(const std::wstring& text);
    // UTF-8 to wide; throws the converter's runtime error on bad UTF-8.
    static std::wstring Wide(const std::string& utf8);
    // A command-line argument, in the platform's encoding, to wide.
    static std::wstring FromArgument(const std::string& argument);
    // The root as the worker keeps it: with a trailing separator.
    static std::wstring AsRoot(const std::wstring& path);
};
