#pragma once
// The update control file: for each release channel, the newest manager
// build per desktop platform and the newest launcher archive (see
// ICtrlFile.h). Made once from the verified envelope payload and never
// changed afterwards, so any thread may read it without a lock.
//
// Errors (std::runtime_error), from CreateInstance and the Init steps:
//   "Unable to parse control file!  This may be a problem with the Korvid
//   server." when the text is not JSON, and "Invalid JSON cast" when a
//   required member is missing or a member is of another JSON kind. There is no partial
//   result: a failure anywhere yields no control file at all.
#include <memory>
#include <string>

#include "updater/CtrlFileStamp.h"
#include "contracts/CtrlFileUpdateSection.h"
#include "contracts/ICtrlFile.h"
#include "vek/base/VekDeleter.h"

class vek_json_generic;

class CtrlFile : public ICtrlFile, public VekDeleter {
public:
    static constexpr int kQualityCount = 2;
    static constexpr int kPlatformCount = 3;

    // text: the control file as UTF-8 JSON. Never returns an empty pointer;
    // throws the errors above.
    static std::shared_ptr<ICtrlFile> CreateInstance(const std::string& text);

    // The root's integers "serial" and "expires", each 0 when absent. A text
    // that is not a JSON object has no stamp; throws "Invalid JSON cast"
    // when either member is there but not an integer.
    static CtrlFileStamp ReadStamp(const std::string& text);

    // Reads the whole file, the stamp included. On failure the sections are
    // left as they were.
    void Init(const std::string& text);
    // Fills the sections of one channel from its JSON object.
    void SubInit(QualityEnum quality, vek_json_generic* channel);
    // Fills one section from a section object; every member is required.
    static void ParseCtrlFileUpdateSection(CtrlFileUpdateSection& section, vek_json_generic* value);

    // Both throw std::out_of_range for a value outside its enumeration.
    const CtrlFileUpdateSection* GetManagerUpdateSection(QualityEnum quality, PlatformEnum platform) const override;
    const CtrlFileUpdateSection* GetLauncherUpdateSection(QualityEnum quality) const override;

    const CtrlFileStamp& GetStamp() const { return stamp_; }

    void DeleteInstance() override;

private:
    CtrlFile() = default;
    ~CtrlFile() override = default;

    CtrlFileUpdateSection managerSections_[kQualityCount][kPlatformCount];
    CtrlFileUpdateSection launcherSections_[kQualityCount];
    CtrlFileStamp stamp_;
};
