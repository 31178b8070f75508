#pragma once
// The settings file. See IConfig.h for the threading and error contract.
#include <map>
#include <cstddef>
#include <memory>
#include <string>

#include "contracts/IConfig.h"
#include "vek/base/VekDeleter.h"
#include "vek/threads/VekThreadMutex.h"

class Config : public VekDeleter, public IConfig {
public:
    // Never returns an empty pointer; a new object holding no settings.
    static std::shared_ptr<IConfig> GetInstance();

    // Largest settings file read. It holds ten values, the longest two the
    // validators a server sent, which the HTTP client bounds with its header
    // block (256 KiB, at most six bytes a byte once escaped). A larger file
    // is not ours (or a link to an endless source) and fails, before memory
    // follows its size, with "Parse error: settings file larger than 2097152
    // bytes".
    static constexpr size_t kMaxFileBytes = 2u << 20;

    void Save(IBlockingStream* stream) override;
    void Load(IBlockingStream* stream) override;
    void Save(const std::wstring& folder) override;
    void Load(const std::wstring& folder) override;

    bool GetUpdatesExpanded() override;
    void SetUpdatesExpanded(bool expanded) override;
    std::string GetCtrlHttpLastModified() override;
    void SetCtrlHttpLastModified(const std::string& value) override;
    std::string GetCtrlHttpETag() override;
    void SetCtrlHttpETag(const std::string& value) override;
    bool GetShowAdvanced() override;
    void SetShowAdvanced(bool show) override;
    QualityEnum GetQuality() override;
    void SetQuality(QualityEnum quality) override;
    WindowPlacement GetWindowPlacement() override;
    void SetWindowPlacement(const WindowPlacement& placement) override;

    void DeleteInstance() override;

private:
    Config();
    ~Config() override = default;

    // Callers hold the mutex.
    std::string ToText() const;
    bool GetBool(const std::wstring& key, bool fallback) const;
    void SetBool(const std::wstring& key, bool value);
    std::string GetString(const std::wstring& key) const;
    void SetString(const std::wstring& key, const std::string& value);
    // False when the key is absent or not a whole decimal number.
    bool GetInt(const std::wstring& key, int* value) const;
    void WriteText(IBlockingStream* stream, const std::string& text);

    std::shared_ptr<VekThreadMutex> mutexOwner_;
    VekThreadMutex* mutex_ = nullptr;
    std::map<std::wstring, std::wstring> values_;
};
