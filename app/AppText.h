/*
 * Holds fixed user-visible wording as compile-time constants, so that the sources using it share
 * one copy and need no definition elsewhere.
 */
#pragma once
// Texts of the application shell that tests check too.

namespace app_text {
constexpr const char* kExceptionTitle = "I'm sorry.  We got an exception!";
constexpr const char* kDevSwitchHelp =
    "Use development builds of Korvid Manager and the Korvid board software (potentially unstable).";
constexpr const char* kDevTitleSuffix = " [Using development/unstable builds!]";
}  // namespace app_text

namespace app_text {
// CommandLine::Help() spells this sentence and the next one out itself, so a new wording has to go
// in both places.
constexpr const char* kHelpSwitchHelp = "Show this help and exit.";
constexpr const char* kVersionSwitchHelp = "Show the version and exit.";
constexpr const char* kAlreadyRunning = "Korvid Manager is already running.";
constexpr const char* kAlreadyRunningTitle = "Korvid Manager";
}  // namespace app_text
