#include "ui/ui_gauge.h"

#include <dlfcn.h>

#include <string>

// The toolkit draws with GTK, whose progress bar takes its thickness from
// the theme's style sheet alone: a style sheet of the program's own, given
// to this one widget, sets its trough and bar to a text line's height. The
// GTK functions are looked up in the already loaded library, so that the
// build needs no GTK headers of its own.
namespace {

using CssProviderNew = void* (*)();
using CssProviderLoad = int (*)(void* provider, const char* data, long length, void** error);
using WidgetStyleContext = void* (*)(void* widget);
using StyleContextAddProvider = void (*)(void* context, void* provider, unsigned priority);
using ObjectUnref = void (*)(void* object);

// GTK_STYLE_PROVIDER_PRIORITY_APPLICATION: above any theme.
constexpr unsigned kApplicationPriority = 600;

template <typename Function>
Function Find(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
}

}  // namespace

void ui_make_gauge_line_high(wxGauge* gauge) {
    const int height = gauge->GetCharHeight();
    gauge->SetMinSize(wxSize(-1, height + 4));
    const auto providerNew = Find<CssProviderNew>("gtk_css_provider_new");
    const auto load = Find<CssProviderLoad>("gtk_css_provider_load_from_data");
    const auto contextOf = Find<WidgetStyleContext>("gtk_widget_get_style_context");
    const auto addProvider = Find<StyleContextAddProvider>("gtk_style_context_add_provider");
    const auto unref = Find<ObjectUnref>("g_object_unref");
    void* widget = gauge->GetHandle();
    if (!providerNew || !load || !contextOf || !addProvider || !unref || !widget) {
        return;
    }
    const std::string css = "progressbar trough, progressbar progress { min-height: " + std::to_string(height) +
                            "px; } progressbar trough { min-width: 0; }";
    void* provider = providerNew();
    if (!provider) {
        return;
    }
    if (load(provider, css.c_str(), -1, nullptr)) {
        addProvider(contextOf(widget), provider, kApplicationPriority);
    }
    // The style context holds its own reference.
    unref(provider);
}
