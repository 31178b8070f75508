#pragma once
// BoardLog: the panel under the disc table that shows what the selected
// board sends, growing as more arrives, with "Copy log" beside it. It is
// shown only while a board is selected. The log is kept for the board it
// came from: moving to another board starts an empty one, and the log of a
// board that is left goes to the clipboard once, so that it is not lost to
// the user.
//
// A board may stream for hours, faster than a text box can lay text out, and
// may send anything, one endless line included: the log keeps only its
// newest 4 MiB, the box shows only the newest 64 KiB or so of that, takes in
// at most 4 KiB per pass and breaks lines longer than 512 bytes; "Copy log"
// copies the kept log as it came (bench/BoardLogBench.cpp measures the cost).
//
// Threading: user-interface thread only. IWorker::GetKorvidDeviceLog and
// IManager::GetSelectedIp copy under the worker's lock.
// Errors: throws nothing of its own; a clipboard that cannot be opened
// leaves it as it was, without a word.
// Ownership: the widgets belong to the frame, the services to the
// application; all outlive the log.
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cstddef>
#include <string>

class IManager;
class IWorker;

class BoardLog {
public:
    struct Widgets {
        wxPanel* panel;
        wxTextCtrl* text;
        // The right-hand column, laid out again when the panel comes or goes.
        wxSizer* column;
    };

    BoardLog(const Widgets& widgets, IManager* manager, IWorker* worker);

    BoardLog(const BoardLog&) = delete;
    BoardLog& operator=(const BoardLog&) = delete;

    // Shows the panel while a board is selected, with the whole kept log.
    void Refresh();
    // Appends what the board sent since the last call.
    void Update();
    // Puts the kept log on the clipboard as plain text ("Copy log").
    void CopyToClipboard();

    // The selection moved to another board: from now on the log is that
    // board's; it starts empty when another board was selected before.
    void FollowBoard(const std::string& address, bool startOver);
    // Before the sidebar is rebuilt: when the board of the log is no longer
    // the selected one, its log goes to the clipboard, once.
    void HandOverIfLeft(const std::string& selectedAddress);

private:
    // Adds text to the kept log; false when there is none.
    bool Take(const std::string& text);
    // Brings the box up to date with the kept log, within one pass's bytes.
    void ShowNew();
    void KeepTail();
    void TrimBox();
    void ReloadBox(size_t bytes);
    std::string ForBox(const std::string& text);

    Widgets w_;
    IManager* manager_;
    IWorker* worker_;
    std::string boardLog_;
    std::string boardLogAddress_;
    // How many bytes of the board log the box shows: a character cut off at
    // the end of what arrived waits there for the rest of its bytes.
    size_t boardLogShown_ = 0;
    // The box's text as UTF-8, long lines broken: the box shows the newest
    // lines only, and whole lines are dropped from its front.
    std::string boxText_;
    // Bytes since the last line feed of boxText_, real or put in.
    size_t boxLineBytes_ = 0;
    // The log was put on the clipboard when its board was left; it is not
    // put there again on every later rebuild of the sidebar.
    bool boardLogHandedOver_ = false;
};
