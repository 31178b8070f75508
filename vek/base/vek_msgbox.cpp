/*
 * Routes a message to the installed handler, or to standard error when there is none.
 */
#include "vek/base/vek_msgbox.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<vek_message_box_handler> g_handler{nullptr};

}  // namespace

vek_message_box_handler vek_set_message_box_handler(vek_message_box_handler handler) {
    return g_handler.exchange(handler);
}

void vek_message_box(const std::string& text, const std::string& caption) {
    // One load serves both the test and the call, so a concurrent reset cannot make the call go
    // through null.
    vek_message_box_handler handler = g_handler.load();
    if (handler) {
        handler(text, caption);
        return;
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}
