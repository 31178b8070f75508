#pragma once
// The small file kept beside a partly downloaded update archive (its name
// with ".resume" appended) that says what the partial bytes are: the URL,
// length and SHA-512 text of the control file entry they belong to, and the
// server's validator of them. A later attempt resumes the partial file only
// when the entry is still the same, and asks the server for the rest only
// on condition that its copy still has that validator.
//
// The file holds four lines, "url ", "length ", "sha512 " and "validator "
// each followed by its value. Threading: whoever owns the download (the
// window thread). Errors: Load and Remove never throw; Save answers false
// when the file cannot be written.
#include <cstdint>
#include <string>

class IFileUtil;

class DownloadResume {
public:
    // Far above any real record; a larger file is not one.
    static constexpr size_t kMaxFileBytes = 8192;

    static std::wstring SidecarPath(const std::wstring& filePath) { return filePath + L".resume"; }

    // False for text that is not exactly a record.
    static bool Parse(const std::string& text, DownloadResume& record);
    // Empty when a value would not fit on its line.
    std::string Serialize() const;

    // False when the file is missing, unreadable or not a record.
    static bool Load(IFileUtil* files, const std::wstring& path, DownloadResume& record);
    bool Save(IFileUtil* files, const std::wstring& path) const;
    static void Remove(IFileUtil* files, const std::wstring& path);

    // The record was made for this control file entry.
    bool Belongs(const std::string& entryUrl, int64_t entryLength, const std::string& entrySha512) const;

    std::string url;
    int64_t length = 0;
    std::string sha512;
    std::string validator;
};
