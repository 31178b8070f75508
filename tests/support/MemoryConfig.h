#pragma once
// Settings held in memory only, for tests and benchmarks that need an
// IConfig without a settings file: every value reads back what was last set.
#include <string>
#include <vector>

#include "contracts/IConfig.h"

namespace korvid_test {

class MemoryConfig : public IConfig {
public:
    bool expanded = false;
    // Every value SetUpdatesExpanded was given, in order.
    std::vector<bool> written;
    std::string lastModified;
    std::string etag;
    bool showAdvanced = false;
    QualityEnum quality = QUALITY_STABLE;
    WindowPlacement placement;

    void Save(IBlockingStream*) override {}
    void Load(IBlockingStream*) override {}
    void Save(const std::wstring&) override {}
    void Load(const std::wstring&) override {}
    bool GetUpdatesExpanded() override { return expanded; }
    void SetUpdatesExpanded(bool value) override {
        expanded = value;
        written.push_back(value);
    }
    std::string GetCtrlHttpLastModified() override { return lastModified; }
    void SetCtrlHttpLastModified(const std::string& value) override { lastModified = value; }
    std::string GetCtrlHttpETag() override { return etag; }
    void SetCtrlHttpETag(const std::string& value) override { etag = value; }
    bool GetShowAdvanced() override { return showAdvanced; }
    void SetShowAdvanced(bool value) override { showAdvanced = value; }
    QualityEnum GetQuality() override { return quality; }
    void SetQuality(QualityEnum value) override { quality = value; }
    WindowPlacement GetWindowPlacement() override { return placement; }
    void SetWindowPlacement(const WindowPlacement& value) override { placement = value; }
};

}  // namespace korvid_test
