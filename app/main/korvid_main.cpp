// Process entry: --help and --version are answered before the toolkit
// starts (it needs a display); then assertion reports off and only
// informational logging, set before the toolkit starts.
#include <wx/app.h>
#include <wx/log.h>

#include <cstdio>
#include <string>

#include "app/CommandLine.h"
#include "app/MyApp.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
    std::string text;
    if (CommandLine::AsksForInformation(argc, argv, MyApp::VersionText(), &text)) {
        return std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0 ? 1 : 0;
    }
    if (CommandLine::Rejects(argc, argv, &text)) {
        std::fputs(text.c_str(), stderr);
        return CommandLine::kRejectedStatus;
    }
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    return wxEntry(argc, argv);
}
