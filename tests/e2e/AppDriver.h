#pragma once
// Runs the real application in this test process on the test's display and
// drives its window the way a user does: reads what the window shows and
// presses what it offers. One application per test process (CTest runs each
// test in a process of its own).
#include <functional>
#include <string>
#include <vector>

class MyApp;
class wxWindow;

namespace korvid_test {

class AppDriver {
public:
    AppDriver() = default;
    ~AppDriver();
    AppDriver(const AppDriver&) = delete;
    AppDriver& operator=(const AppDriver&) = delete;

    // Starts the application with these arguments; false when start-up
    // refused them or failed.
    bool Start(const std::vector<std::string>& args);
    // Lets the application run until done() holds or limitMs has passed.
    bool RunUntil(const std::function<bool()>& done, int limitMs);
    void RunFor(int ms);

    // Every text the window shows now: labels of texts and buttons, values
    // of text boxes, in window order. Hidden windows are left out.
    std::vector<std::string> ShownTexts() const;
    bool Shows(const std::string& part) const;
    // The first shown window whose text holds part, or null.
    wxWindow* FindShown(const std::string& part) const;
    // A left button press on the window showing part (as the user clicks).
    bool Press(const std::string& part);
    bool IsEnabled(const std::string& part) const;
    // A left button press on the picture that sits beside the text holding
    // part (the expanders of the drawers have no text of their own).
    bool PressPictureBeside(const std::string& part);

    // The main window's title; empty when it is gone.
    std::string Title() const;
    // Whether the main window is still open.
    bool WindowOpen() const;
    // What the toolkit does once the window is gone: the application's exit.
    int Exit();

private:
    MyApp* app_ = nullptr;
    std::vector<std::string> argStore_;
    std::vector<char*> argv_;
    int argc_ = 0;
    bool started_ = false;
    bool running_ = false;
};

}  // namespace korvid_test
