// Where recorded frames come from: one interface for the screen capture backends (X11
// through XCB, Wayland through the desktop portal and PipeWire), so the recorder and its
// tests do not know which one runs.
#pragma once
#include "core/errors.h"
#include "core/raster.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kv {

// A rectangle of the desktop in device pixels (the X root window's coordinates; on
// Wayland, the streamed output's pixels). Empty means the whole screen.
struct ScreenRegion {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool empty() const { return width <= 0 || height <= 0; }
    bool operator==(const ScreenRegion&) const = default;
};

struct ScreenSourceOptions {
    ScreenRegion region;  // empty: the whole screen (or the window)
    // Record a window instead: on X11 the window with this id (its rectangle on the screen
    // when recording starts, clipped to the screen; `region` then counts from its corner);
    // through the portal any non-zero value has the user pick a window in the portal's dialog.
    std::uint32_t window = 0;
    bool pointer = false; // draw the mouse pointer into the frames
    int fps = 15;         // the rate frames will be asked for (a hint for streaming backends)
};

// Raised by a backend for what stops a recording: no display, no portal, refusal, ...
// The message is the text shown to the user.
class RecordingError : public KelvoraError {
public:
    using KelvoraError::KelvoraError;
};

class ScreenSource {
public:
    virtual ~ScreenSource() = default;
    // Connects and prepares the capture of `options.region`; may ask the user (portal).
    // Raises RecordingError. A region not inside the screen is refused.
    virtual void start(const ScreenSourceOptions& options) = 0;
    // The region's picture as it is now (Bgr24, the region's size), written into `into`
    // (reusing its pixels when the size fits). False when no picture is there yet (a
    // stream that has not delivered its first frame). Called from the recorder's thread.
    virtual bool grab(Raster& into) = 0;
    // Ends the capture; raises RecordingError for a failure found only now (a stream that
    // delivered nothing but black frames).
    virtual void stop() = 0;
    // The captured rectangle, known after start.
    virtual ScreenRegion region() const = 0;
};

enum class ScreenBackend {
    Automatic, // X11 when the session is X11 (or only DISPLAY is set), the portal on Wayland
    X11,
    Portal,
};

// "x11" / "portal" / "auto"; nothing for another word.
std::optional<ScreenBackend> ScreenBackendByName(const std::string& name);
// The backend Automatic stands for in this session (from XDG_SESSION_TYPE, WAYLAND_DISPLAY
// and DISPLAY).
ScreenBackend SessionScreenBackend();
// A new source of the given backend (Automatic resolved by SessionScreenBackend); the
// portal's starts with the restore token the last recording kept.
std::unique_ptr<ScreenSource> MakeScreenSource(ScreenBackend backend);

} // namespace kv
