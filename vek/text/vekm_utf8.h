#pragma once
// Conversions between UTF-8, code points and wide strings, and between narrow
// and wide strings in the platform's path encoding.
//
// Wide strings hold one element per character and only characters of the
// Basic Multilingual Plane (U+0000 to U+FFFF), even where wchar_t has 32 bits,
// so that files and checksums agree across platforms.
//
// Threading: stateless, callable from any thread.
// Errors: the bool forms report failure by their result and never throw; the
// Ex forms throw std::runtime_error with the messages
//   "Unable to convert from UTF8",
//   "wstring does not have enough precision for correct UTF8 conversion",
//   "Unable to convert to UTF8".
// str_conv never throws for bad input.
#include <string>

namespace vekm {

// Decodes leniently: continuation bytes are not checked for the 10xxxxxx
// form, and encoded surrogates and values up to 0x1FFFFF are accepted; an
// invalid lead byte, an overlong form or a cut-short sequence gives false,
// leaving the code points decoded so far in out. Empty input gives true.
bool FromUTF8(std::u32string& out, const std::string& utf8);
std::u32string FromUTF8Ex(const std::string& utf8);
// Decodes, then ToWStr; throws when a code point is above U+FFFF.
std::wstring FromUTF8ExW(const std::string& utf8);

// Appends each code point as one element; stops with false at the first code
// point above U+FFFF (those before it stay appended).
bool ToWStr(std::wstring& out, const std::u32string& code_points);
// Each element of the wide string up to its first NUL, as a code point.
std::u32string str_conv_vek(const std::wstring& wide);

// Shortest UTF-8 form of each code point. Surrogates and values above
// 0x10FFFF are skipped and make the result false.
bool ToUTF8(std::string& out, const std::u32string& code_points);
std::string ToUTF8Ex(const std::u32string& code_points);
// The wide string up to its first NUL.
std::string ToUTF8Ex(const std::wstring& wide);

// Narrow <-> wide in the program's encoding for paths handed to the narrow
// file functions: UTF-8 on every platform, whatever the C locale or the
// Windows code page says. Both stop at
// the first NUL. Narrow to wide gives an empty string when the text cannot be
// converted (or holds a character above U+FFFF); wide to narrow falls back to
// copying each character below 256 as one byte and dropping the others.
std::wstring str_conv(const std::string& narrow);
std::wstring str_conv(const char* narrow);
std::string str_conv(const std::wstring& wide);
std::string str_conv(const wchar_t* wide);

}  // namespace vekm
