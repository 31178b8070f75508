// The Windows side of the cache folder and the small services: the folder in
// the roaming application-data folder, and where the program may replace
// itself (never under the Windows or Program Files folders).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "services/CacheDir.h"
#include "services/FileUtil.h"
#include "services/Platform.h"
#include "support/TempDir.h"
#include "vek/text/vekm_utf8.h"

namespace {

std::wstring Wide(const std::string& path) { return vekm::str_conv(path); }

std::wstring Environment(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value ? value : L"";
}

TEST(CacheDirTest, IsKorvidCacheInTheRoamingDataFolder) {
    const std::wstring appData = Environment(L"APPDATA");
    ASSERT_FALSE(appData.empty());
    const std::wstring cache = CacheDir::GetCacheDir();
    EXPECT_EQ(cache, appData + L"\\KorvidCache");
    EXPECT_TRUE(korvid_test::PathExists(vekm::str_conv(cache)));
    EXPECT_EQ(FileUtil::CreateInstance()->GetCacheDir(), cache);
}

// The control file's "win32" section names the Windows platform, whatever
// the program's word size.
TEST(PlatformTest, ThisBuildIsWindows) { EXPECT_EQ(Platform::CreateInstance()->GetPlatform(), PLATFORM_WIN32); }

TEST(PlatformTest, ProgramCanBeReplacedOnlyInAFolderOfTheUsersOwn) {
    korvid_test::TempDir dir;
    dir.mkdir("install");
    const struct {
        const char* name;
        std::wstring folder;
        bool replaceable;
    } cases[] = {
        {"user folder", Wide(dir.file("install")), true},
        {"missing folder", Wide(dir.file("missing")), false},
        {"Windows folder", Environment(L"SystemRoot"), false},
        {"Program Files", Environment(L"ProgramFiles"), false},
    };
    auto platform = Platform::CreateInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform->CanReplaceProgramIn(c.folder), c.replaceable);
    }
}

}  // namespace
