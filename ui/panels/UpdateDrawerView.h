#pragma once
// UpdateDrawerView: the update drawer under the error drawer, with its
// picture, its text and "Update all", and the install row below it with the
// gauge and "Cancel". It draws the update drawer model (IUpdateDrawer) and
// hands it the user's presses; it redraws only when something the model
// answers has changed since the last polling pass.
//
// Threading: user-interface thread only, where the updater and its drawer
// model run too.
// Errors: the model's exceptions (a damaged manifest in the cache folder,
// say) pass through to the caller, which logs them.
// Ownership: the widgets belong to the frame, the model to the application;
// both outlive the view. Without a model (null) the drawer and the install
// row stay hidden.
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <cstdint>
#include <list>
#include <string>

class IUpdateDrawer;

class UpdateDrawerView {
public:
    struct Widgets {
        wxPanel* drawer;
        wxStaticBitmap* expandPicture;
        wxStaticText* text;
        wxButton* updateAll;
        wxPanel* installRow;
        wxGauge* gauge;
        // The right-hand column, laid out again after every change.
        wxSizer* column;
    };

    // What the model answered in one polling pass.
    struct Values {
        bool visible = false;
        bool installing = false;
        bool expanded = false;
        bool buttonEnabled = false;
        std::string text;
    };

    UpdateDrawerView(const Widgets& widgets, IUpdateDrawer* drawer);

    UpdateDrawerView(const UpdateDrawerView&) = delete;
    UpdateDrawerView& operator=(const UpdateDrawerView&) = delete;

    // The model's answers, asked in the order the polling pass gives.
    Values Read();
    // Redraws when the answers differ from those last drawn. now is the
    // window's millisecond clock, which ends a notice.
    void Apply(const Values& values, uint32_t now);
    // Draws the drawer and the install row as the model stands now.
    void Refresh();
    void UpdateInstallGauge();

    // For kNoticeMs from now the drawer shows that these drives were
    // updated, in place of the model's text: the model has nothing more to
    // say of them and would hide the drawer at once.
    void ShowDrivesUpdated(const std::list<std::wstring>& roots, uint32_t now);
    // The same for any one sentence of the window's own about a drive (a
    // saved policy, an ejected drive); it replaces a notice still shown.
    void ShowNotice(const std::string& text, uint32_t now);
    static constexpr uint32_t kNoticeMs = 5000;

    // The user's presses, passed to the model.
    void OnExpandClicked();
    void OnUpdateClicked();
    void OnInstallCanceled();

private:
    // The model's answers with a notice, while one is on, in their place.
    Values WithNotice(Values values) const;
    void Draw(const Values& values);

    Widgets w_;
    IUpdateDrawer* drawer_;
    bool drawnDrawerVisible_ = false;
    bool drawnDrawerExpanded_ = false;
    bool drawnUpdateButtonEnabled_ = false;
    bool drawnInstallActive_ = false;
    std::string drawnDrawerText_;
    std::string notice_;
    uint32_t noticeStart_ = 0;
};
