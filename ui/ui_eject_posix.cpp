// Linux half of ui_eject.h, through GIO: the mount whose root is the drive's
// root is ejected when its drive can be (which unmounts it and powers the
// stick off through UDisks2), otherwise unmounted. The calls are
// asynchronous; their answers arrive through GLib's main loop, which is the
// toolkit's own event loop under GTK, so the window never waits for a slow
// stick.
#include <gio/gio.h>

#include <memory>
#include <string>
#include <utility>

#include "ui/ui_eject.h"
#include "vek/text/vekm_utf8.h"
#include "vek/volumes/vek_volume.h"

namespace {

using Done = std::function<void(bool, const std::string&)>;

const char kUnknownToService[] = "the system's volume service does not know it as a mounted drive";

struct EjectCall {
    Done done;
    // Held to power the stick off once its volume is unmounted; may be null.
    GDrive* drive = nullptr;

    ~EjectCall() {
        if (drive) g_object_unref(drive);
    }
};

std::string Native(const std::wstring& path) {
    std::string out;
    vekm::ToUTF8(out, vekm::str_conv_vek(path));
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// The volume monitor's mount whose root is exactly path; a new reference,
// or null.
GMount* FindMount(const std::string& path) {
    GVolumeMonitor* monitor = g_volume_monitor_get();
    GList* mounts = g_volume_monitor_get_mounts(monitor);
    GMount* found = nullptr;
    for (GList* item = mounts; item && !found; item = item->next) {
        GMount* mount = G_MOUNT(item->data);
        GFile* root = g_mount_get_root(mount);
        char* rootPath = g_file_get_path(root);
        if (rootPath && path == rootPath) found = G_MOUNT(g_object_ref(mount));
        g_free(rootPath);
        g_object_unref(root);
    }
    g_list_free_full(mounts, g_object_unref);
    g_object_unref(monitor);
    return found;
}

std::string Reason(GError* error) {
    if (!error) return "the system refused";
    std::string reason = error->message ? error->message : "the system refused";
    g_error_free(error);
    return reason;
}

// The volume is gone; powering the stick off is a courtesy the system may
// refuse (a card reader, a disk it does not manage) without making the
// drive any less safe to pull.
void PoweredOff(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<EjectCall> call(static_cast<EjectCall*>(data));
    GError* error = nullptr;
    g_drive_stop_finish(G_DRIVE(source), result, &error);
    if (error) g_error_free(error);
    call->done(true, std::string());
}

void Unmounted(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<EjectCall> call(static_cast<EjectCall*>(data));
    GError* error = nullptr;
    if (!g_mount_unmount_with_operation_finish(G_MOUNT(source), result, &error)) {
        call->done(false, Reason(error));
        return;
    }
    if (call->drive && g_drive_can_stop(call->drive)) {
        GDrive* drive = call->drive;
        g_drive_stop(drive, G_MOUNT_UNMOUNT_NONE, nullptr, nullptr, PoweredOff, call.release());
        return;
    }
    call->done(true, std::string());
}

void Ejected(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<EjectCall> call(static_cast<EjectCall*>(data));
    GError* error = nullptr;
    if (!g_drive_eject_with_operation_finish(G_DRIVE(source), result, &error)) {
        call->done(false, Reason(error));
        return;
    }
    call->done(true, std::string());
}

}  // namespace

void ui_eject_drive(const std::wstring& root, Done done) {
    const std::string path = Native(root);
    GMount* mount = FindMount(path);
    if (!mount) {
        done(false, kUnknownToService);
        return;
    }
    // Unmounting writes everything back too; flushing first keeps the
    // unmount itself short, so a busy stick is told apart from a slow one.
    vek_flush_volume(root);
    auto call = std::make_unique<EjectCall>();
    call->done = std::move(done);
    call->drive = g_mount_get_drive(mount);
    // A drive that holds nothing else is ejected as a whole: UDisks2
    // unmounts, then powers the stick off. A drive with further volumes
    // mounted would take them along, so only this volume is unmounted then.
    GList* volumes = call->drive ? g_drive_get_volumes(call->drive) : nullptr;
    const bool alone = volumes && !volumes->next;
    g_list_free_full(volumes, g_object_unref);
    if (call->drive && alone && g_drive_can_eject(call->drive)) {
        GDrive* drive = call->drive;
        g_drive_eject_with_operation(drive, G_MOUNT_UNMOUNT_NONE, nullptr, nullptr, Ejected, call.release());
    } else {
        g_mount_unmount_with_operation(mount, G_MOUNT_UNMOUNT_NONE, nullptr, nullptr, Unmounted, call.release());
    }
    g_object_unref(mount);
}
