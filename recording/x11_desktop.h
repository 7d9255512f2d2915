// What the window side of recording asks of an X11 desktop besides its pixels: the
// top-level windows to choose from, a window picked by clicking on it, and a global key
// that stops a recording wherever the focus is.
#pragma once
#include "recording/screen_source.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace kv {

struct X11WindowInfo {
    std::uint32_t id = 0;
    std::string title;   // _NET_WM_NAME (UTF-8), else WM_NAME
    ScreenRegion rect;   // on the root window
};

// The top-level windows: the window manager's client list (_NET_CLIENT_LIST) where there
// is one, else the root window's mapped children that carry a name. Raises
// RecordingError without a display. `display` as DISPLAY names it; empty: DISPLAY.
std::vector<X11WindowInfo> ListX11Windows(const std::string& display = {});

// Lets the user click on a window (a crosshair pointer; Escape or any key cancels) and
// returns the top-level window clicked, 0 when cancelled or when `cancel` was set (checked
// every 50 ms). Blocks: call it off the UI thread.
std::uint32_t PickX11WindowByClick(const std::atomic<bool>& cancel, const std::string& display = {});

// A key combination grabbed on the root window for as long as the object lives; a press
// calls `pressed` on a thread of its own.
class X11GlobalKey {
public:
    // Ctrl+Alt+R.
    static constexpr const char* kName = "Ctrl+Alt+R";
    X11GlobalKey() = default;
    ~X11GlobalKey();
    X11GlobalKey(const X11GlobalKey&) = delete;
    X11GlobalKey& operator=(const X11GlobalKey&) = delete;
    // Grabs the key; false when there is no X display or another program holds the key.
    bool start(std::function<void()> pressed, const std::string& display = {});
    void stop();
    bool active() const { return connection_ != nullptr; }

private:
    xcb_connection_t* connection_ = nullptr;
    std::function<void()> pressed_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

} // namespace kv
