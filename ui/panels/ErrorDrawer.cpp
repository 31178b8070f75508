#include "ui/panels/ErrorDrawer.h"

#include "ui/ui_widgets.h"

ErrorDrawer::ErrorDrawer(const Widgets& widgets) : w_(widgets) {}

void ErrorDrawer::Poll(std::list<std::string> arrived) {
    if (!arrived.empty()) {
        errors_.splice(errors_.end(), arrived);
        Refresh();
    } else if (!errors_.empty() != drawnErrorsPresent_ || errorsExpanded_ != drawnErrorsExpanded_) {
        Refresh();
    }
    // What is on screen now, so that "Clear" right after new errors arrived
    // still hides the drawer on the next pass.
    drawnErrorsPresent_ = !errors_.empty();
    drawnErrorsExpanded_ = errorsExpanded_;
}

void ErrorDrawer::Refresh() {
    w_.drawer->Show(!errors_.empty());
    ShowExpandPicture(w_.expandPicture, errorsExpanded_);
    w_.title->SetLabelText(wxString::Format("%zu errors have occurred since they were last cleared", errors_.size()));
    if (errorsExpanded_) {
        wxString text;
        for (const std::string& error : errors_) {
            text += FromUtf8Lenient(error) + "\n";
        }
        w_.list->ChangeValue(text);
        // The newest error is the one the user came to read.
        w_.list->SetInsertionPointEnd();
        w_.list->ShowPosition(w_.list->GetLastPosition());
    }
    w_.list->Show(errorsExpanded_);
    w_.drawer->InvalidateBestSize();
    w_.drawer->Layout();
    w_.column->Layout();
}
