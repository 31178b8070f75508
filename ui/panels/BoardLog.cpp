#include "ui/panels/BoardLog.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <algorithm>

#include "ui/ui_widgets.h"
#include "worker/BoardLogTail.h"
#include "worker/IManager.h"
#include "contracts/IWorker.h"

namespace {

// The newest part of the log that is kept and the newest part of that which
// the box shows. Both start at a line start; "Copy log" copies all that is
// kept. Each is cut once it has grown a quarter beyond its limit, not on
// every pass. The box is for watching: every byte in it is laid out by the
// toolkit, on the window thread, so it holds a few screenfuls, not megabytes.
constexpr size_t kBoardLogKeptBytes = 4u << 20;
constexpr size_t kBoardLogShownBytes = 64u << 10;
// The most one polling pass puts into the box, about a screenful of short
// lines. A board sending faster than that gets its newest text shown and the
// rest skipped in the box (not in the copy), so a pass costs the same
// whatever the board sends.
constexpr size_t kBoardLogPassBytes = 4u << 10;
// The box lays a line out as one paragraph, at a cost that grows with the
// line and is paid again for every piece appended to it: one endless line
// froze the window for seconds. Lines longer than this (a few screenfuls)
// are broken in the box; the copy keeps them whole.
constexpr size_t kBoardLogShownLineBytes = 512;

bool StartsCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

size_t CountLineFeeds(const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The length of text without a character whose bytes are not all there
// yet: the board's text arrives in pieces cut anywhere.
size_t CompleteUtf8Length(const std::string& text) {
    const size_t size = text.size();
    for (size_t back = 1; back <= 3 && back <= size; ++back) {
        const auto byte = static_cast<unsigned char>(text[size - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;
        }
        const size_t length = byte >= 0xF8 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

}  // namespace

BoardLog::BoardLog(const Widgets& widgets, IManager* manager, IWorker* worker)
    : w_(widgets), manager_(manager), worker_(worker) {}

void BoardLog::Refresh() {
    const std::string address = manager_->GetSelectedIp();
    const bool boardSelected = !address.empty();
    const bool wasShown = w_.panel->IsShown();
    w_.panel->Show(boardSelected);
    if (boardSelected) {
        w_.panel->Hide();
        // Also a board the facade chose by itself: the log shown from now on
        // is this board's, and leaving it hands the log to the clipboard.
        boardLogAddress_ = address;
        Take(worker_->GetKorvidDeviceLog());
        // The sidebar is rebuilt whenever a board comes or goes: a box that
        // stays in view takes in only what is new, as on any pass, instead of
        // being laid out again as a whole while a board floods it.
        if (wasShown && !boxText_.empty()) {
            ShowNew();
        } else {
            ReloadBox(kBoardLogShownBytes);
        }
        w_.panel->Show();
    }
    w_.column->Layout();
}

void BoardLog::Update() {
    if (Take(worker_->GetKorvidDeviceLog())) {
        ShowNew();
    }
}

bool BoardLog::Take(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    boardLog_ += text;
    boardLogHandedOver_ = false;
    KeepTail();
    return true;
}

void BoardLog::ShowNew() {
    const size_t shown = std::min(boardLogShown_, boardLog_.size());
    const size_t complete = CompleteUtf8Length(boardLog_);
    if (complete <= shown) {
        return;
    }
    // A board sending faster than the box can lay text out: show only the
    // newest lines instead of falling further behind.
    if (complete - shown > kBoardLogPassBytes) {
        ReloadBox(kBoardLogPassBytes);
        return;
    }
    const std::string fresh = ForBox(boardLog_.substr(shown, complete - shown));
    boardLogShown_ = complete;
    boxText_ += fresh;
    const size_t lineFeeds = CountLineFeeds(fresh);
    // No freeze: under GTK a thaw hands the text back to the view, which lays
    // all of it out again; unfrozen, only the appended lines are laid out.
    w_.text->AppendText(FromUtf8Lenient(fresh));
    TrimBox();
    w_.text->ScrollLines(static_cast<int>(lineFeeds) + 1);
    w_.text->ShowPosition(w_.text->GetLastPosition());
}

void BoardLog::CopyToClipboard() {
    if (!wxTheClipboard->Open()) {
        return;
    }
    wxTheClipboard->SetData(new wxTextDataObject(FromUtf8Lenient(boardLog_)));
    wxTheClipboard->Close();
}

void BoardLog::FollowBoard(const std::string& address, bool startOver) {
    boardLogAddress_ = address;
    boardLogHandedOver_ = false;
    if (startOver) {
        boardLog_.clear();
        boardLogShown_ = 0;
        boxText_.clear();
        boxLineBytes_ = 0;
    }
}

void BoardLog::HandOverIfLeft(const std::string& selectedAddress) {
    if (!boardLog_.empty() && selectedAddress != boardLogAddress_ && !boardLogHandedOver_) {
        CopyToClipboard();
        boardLogHandedOver_ = true;
    }
}

// Cuts the front of the kept log once it has grown a quarter beyond its
// limit; the box's start moves with it.
void BoardLog::KeepTail() {
    if (boardLog_.size() <= kBoardLogKeptBytes + kBoardLogKeptBytes / 4) {
        return;
    }
    const size_t cut = BoardLogTailStart(boardLog_, kBoardLogKeptBytes);
    boardLog_.erase(0, cut);
    // The box holds at most a quarter of what is kept, all of it newer than
    // the cut; should it not, it is reloaded at the next append.
    boardLogShown_ = boardLogShown_ > cut ? boardLogShown_ - cut : 0;
}

// Drops whole lines from the front of the box once it holds a quarter more
// than it shows at most. Removing lines keeps the layout of the rest, where
// reloading would lay out every line again. The box's lines are never longer
// than kBoardLogShownLineBytes, so there is always a line start to cut at.
void BoardLog::TrimBox() {
    if (boxText_.size() <= kBoardLogShownBytes + kBoardLogShownBytes / 4) {
        return;
    }
    const size_t cut = BoardLogTailStart(boxText_, kBoardLogShownBytes);
    const long position = cut > 0 && boxText_[cut - 1] == '\n'
                              ? w_.text->XYToPosition(0, static_cast<long>(CountLineFeeds(boxText_.substr(0, cut))))
                              : -1;
    if (position < 0) {
        ReloadBox(kBoardLogShownBytes);
        return;
    }
    w_.text->Remove(0, position);
    boxText_.erase(0, cut);
}

// The box shows the newest lines of the kept log, at most about `bytes` of
// them, but for a character still missing some of its bytes at the end, and
// is scrolled to its end.
void BoardLog::ReloadBox(size_t bytes) {
    boardLogShown_ = CompleteUtf8Length(boardLog_);
    // Only the newest `bytes` and the byte before them decide where the box
    // starts: copying the whole kept log on every flooded pass cost more
    // than showing it.
    const size_t from = boardLogShown_ > bytes ? boardLogShown_ - bytes - 1 : 0;
    const std::string newest = boardLog_.substr(from, boardLogShown_ - from);
    boxLineBytes_ = 0;
    boxText_ = ForBox(newest.substr(BoardLogTailStart(newest, bytes)));
    w_.text->ChangeValue(FromUtf8Lenient(boxText_));
    w_.text->ShowPosition(w_.text->GetLastPosition());
}

// The box's form of text that follows what the box holds: a line feed is
// put in wherever a line would pass kBoardLogShownLineBytes, at a character
// start.
std::string BoardLog::ForBox(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / kBoardLogShownLineBytes + 1);
    for (const char byte : text) {
        if (byte == '\n') {
            boxLineBytes_ = 0;
        } else if (boxLineBytes_ >= kBoardLogShownLineBytes && StartsCharacter(byte)) {
            out += '\n';
            boxLineBytes_ = 0;
        }
        if (byte != '\n') {
            ++boxLineBytes_;
        }
        out += byte;
    }
    return out;
}
