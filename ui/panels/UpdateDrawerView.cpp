#include "ui/panels/UpdateDrawerView.h"

#include "ui/ui_widgets.h"
#include "updater/IUpdateDrawer.h"
#include "vek/threads/VekTimerUtil.h"

UpdateDrawerView::UpdateDrawerView(const Widgets& widgets, IUpdateDrawer* drawer) : w_(widgets), drawer_(drawer) {}

UpdateDrawerView::Values UpdateDrawerView::Read() {
    Values values;
    if (!drawer_) {
        return values;
    }
    // A download the user waits for shows, with its gauge, also while the
    // drawer would otherwise be hidden (the drive software comes by itself).
    const bool downloading = drawer_->IsDownloadActive();
    values.visible = drawer_->IsVisible() || downloading;
    values.installing = drawer_->IsInstallActive() || downloading;
    values.expanded = drawer_->IsExpanded();
    values.buttonEnabled = drawer_->IsUpdateButtonEnabled();
    values.text = drawer_->GetText();
    if (values.text.empty() && downloading) {
        values.text = drawer_->GetDownloadText();
    }
    return values;
}

// The install row is compared too: it may come or go while the text and the
// button stay as they were (expanded, the description does not name the
// status).
void UpdateDrawerView::Apply(const Values& answers, uint32_t now) {
    if (!notice_.empty() && VekTimerUtil::ElapsedBetween(noticeStart_, now) >= kNoticeMs) {
        notice_.clear();
    }
    const Values values = WithNotice(answers);
    const bool changed = values.text != drawnDrawerText_ || values.visible != drawnDrawerVisible_ ||
                         values.expanded != drawnDrawerExpanded_ || values.buttonEnabled != drawnUpdateButtonEnabled_ ||
                         values.installing != drawnInstallActive_;
    drawnDrawerText_ = values.text;
    drawnDrawerVisible_ = values.visible;
    drawnDrawerExpanded_ = values.expanded;
    drawnUpdateButtonEnabled_ = values.buttonEnabled;
    drawnInstallActive_ = values.installing;
    if (changed) {
        Draw(values);
    }
}

void UpdateDrawerView::ShowDrivesUpdated(const std::list<std::wstring>& roots, uint32_t now) {
    if (roots.empty()) {
        return;
    }
    // Written through to the device, but a stick pulled before the system
    // has let go of it may still lose what the file system keeps in memory.
    std::string text;
    for (const std::wstring& root : roots) {
        if (!text.empty()) {
            text += "  ";
        }
        text += "The Korvid drive at " + std::string(wxString(root).utf8_str()) + " was updated.";
    }
    ShowNotice(text + "  It can be removed once it has been ejected.", now);
}

void UpdateDrawerView::ShowNotice(const std::string& text, uint32_t now) {
    notice_ = text;
    noticeStart_ = now;
}

UpdateDrawerView::Values UpdateDrawerView::WithNotice(Values values) const {
    if (!notice_.empty()) {
        values.visible = true;
        values.text = notice_;
    }
    return values;
}

void UpdateDrawerView::Refresh() {
    if (!drawer_) {
        w_.drawer->Hide();
        w_.installRow->Hide();
        w_.column->Layout();
        return;
    }
    Draw(WithNotice(Read()));
}

void UpdateDrawerView::Draw(const Values& values) {
    w_.drawer->Show(values.visible);
    ShowExpandPicture(w_.expandPicture, values.expanded);
    w_.text->SetLabelText(FromUtf8Lenient(values.text));
    w_.updateAll->Enable(values.buttonEnabled);
    w_.installRow->Show(values.installing);
    if (values.installing) {
        UpdateInstallGauge();
    }
    w_.drawer->InvalidateBestSize();
    w_.drawer->Layout();
    w_.column->Layout();
}

// Whole percents, cut off rather than rounded, so that the gauge shows 100
// only for a finished download.
void UpdateDrawerView::UpdateInstallGauge() {
    if (!drawer_) {
        return;
    }
    const double progress = drawer_->GetInstallProgress();
    int percent = 0;
    if (progress >= 1) {
        percent = 100;
    } else if (progress > 0) {
        percent = static_cast<int>(progress * 100);
    }
    if (w_.gauge->GetValue() != percent) {
        w_.gauge->SetValue(percent);
    }
}

void UpdateDrawerView::OnExpandClicked() {
    if (drawer_) {
        drawer_->OnExpandClicked();
    }
}

// The button goes grey at once; the next pass enables it again when the
// model says so, also when the press found nothing to start.
void UpdateDrawerView::OnUpdateClicked() {
    if (!w_.updateAll->IsEnabled()) {
        return;
    }
    w_.updateAll->Disable();
    drawnUpdateButtonEnabled_ = false;
    if (drawer_) {
        drawer_->OnUpdateButtonClicked();
    }
}

void UpdateDrawerView::OnInstallCanceled() {
    if (drawer_) {
        drawer_->OnInstallCanceled();
    }
}
