#pragma once
// Texts of the application shell that tests check too.

namespace app_text {
constexpr const char* kExceptionTitle = "I'm sorry.  We got an exception!";
constexpr const char* kDevSwitchHelp = "Use development builds of KorvidManager and Korvid firmware. (potentially unstable)";
constexpr const char* kDevTitleSuffix = " [Using development/unstable builds!]";
}  // namespace app_text
