// Which capture backend a session uses, and making one.
#include "recording/portal_source.h"
#include "recording/screen_source.h"
#include "recording/x11_source.h"

#include <cstdlib>
#include <cstring>

namespace kv {

// Names match exactly and are case-sensitive.
std::optional<ScreenBackend> ScreenBackendByName(const std::string& name) {
    if (name == "auto") return ScreenBackend::Automatic;
    if (name == "x11") return ScreenBackend::X11;
    if (name == "portal") return ScreenBackend::Portal;
    return std::nullopt;
}

// XDG_SESSION_TYPE decides only when it is "wayland" or "x11"; any other value falls through to
// the display variables.
ScreenBackend SessionScreenBackend() {
    const char* type = std::getenv("XDG_SESSION_TYPE");
    if (type && !std::strcmp(type, "wayland")) return ScreenBackend::Portal;
    if (type && !std::strcmp(type, "x11")) return ScreenBackend::X11;
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* display = std::getenv("DISPLAY");
    // Xwayland sets DISPLAY too, but its root window shows only X clients.
    if (wayland && *wayland) return ScreenBackend::Portal;
    if (display && *display) return ScreenBackend::X11;
    // With neither variable set, the portal is tried.
    return ScreenBackend::Portal;
}

std::unique_ptr<ScreenSource> MakeScreenSource(ScreenBackend backend) {
    if (backend == ScreenBackend::Automatic) backend = SessionScreenBackend();
    if (backend == ScreenBackend::X11) return std::make_unique<X11ScreenSource>();
    // Every backend other than X11 reaches this line and gets the portal, with the stored token.
    return std::make_unique<PortalScreenSource>(ReadPortalRestoreToken());
}

} // namespace kv
