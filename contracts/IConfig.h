#pragma once
// The settings that survive a restart, kept as text by key and saved as
// config.json.txt in the folder given to Load and Save (the cache folder).
//
// Threading: any thread may call any operation; each one holds the object's
// own re-entrant mutex for its whole body, file I/O included.
// Errors (std::runtime_error):
//   Load: the JSON parser's message ("Parse error: ..."), "Invalid JSON
//     cast" for a root or "config_v1" that is not an object or a setting
//     that is not a string, or the UTF-8 conversion error. A missing file
//     is not an error: the current values stay.
//   Save(folder): "Unable to create config file", "Save failed".
//   Save(stream): "Save failed" when the stream takes fewer bytes.
//   The string getters and setters: the UTF-8 conversion errors.
// Released through VekDeleter::DeleteInstance by the shared pointer of
// Config::GetInstance.
#include <string>

#include "contracts/QualityEnum.h"
#include "vek/streams/IBlockingStream.h"

// Where the main window was when it last closed, in screen pixels. known
// is false until a window has been closed once (a settings file without the
// window keys).
struct WindowPlacement {
    bool known = false;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool maximized = false;
};

class IConfig {
public:
    // Writes the settings text at the start of the stream; does not
    // truncate it.
    virtual void Save(IBlockingStream* stream) = 0;
    // Replaces every value with the settings read from the whole stream.
    virtual void Load(IBlockingStream* stream) = 0;
    // folder + "/config.json.txt", replaced as a whole: a failed or cut-off
    // save leaves the previous file as it was.
    virtual void Save(const std::wstring& folder) = 0;
    virtual void Load(const std::wstring& folder) = 0;

    virtual bool GetUpdatesExpanded() = 0;
    virtual void SetUpdatesExpanded(bool expanded) = 0;
    // HTTP validators of the last control-file download, UTF-8.
    virtual std::string GetCtrlHttpLastModified() = 0;
    virtual void SetCtrlHttpLastModified(const std::string& value) = 0;
    virtual std::string GetCtrlHttpETag() = 0;
    virtual void SetCtrlHttpETag(const std::string& value) = 0;
    virtual bool GetShowAdvanced() = 0;
    virtual void SetShowAdvanced(bool show) = 0;
    // QUALITY_STABLE unless development builds were chosen.
    virtual QualityEnum GetQuality() = 0;
    virtual void SetQuality(QualityEnum quality) = 0;
    virtual WindowPlacement GetWindowPlacement() = 0;
    virtual void SetWindowPlacement(const WindowPlacement& placement) = 0;

    virtual ~IConfig() = default;
};
