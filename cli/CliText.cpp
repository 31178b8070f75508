/*
 * Wraps the vekm text converters and keeps the rule that a root ends in a separator.
 */
#include "cli/CliText.h"

#include "vek/text/vekm_utf8.h"

std::string CliText::Utf8(const std::wstring& text) {
    std::string out;
    vekm::ToUTF8(out, vekm::str_conv_vek(text));
    return out;
}

std::wstring CliText::Wide(const std::string& utf8) { return vekm::FromUTF8ExW(utf8); }

std::wstring CliText::FromArgument(const std::string& argument) { return vekm::str_conv(argument); }

// "/mnt/d" becomes "/mnt/d/", "E:\" stays as it is.
std::wstring CliText::AsRoot(const std::wstring& path) {
    if (!path.empty() && (path.back() == L'/' || path.back() == L'\\')) return path;
    return path + L"/";
}
