// The X11 desktop's windows and keys, through XCB. Each call opens a connection of its
// own, so nothing here shares state with the capture or with Qt's connection.
#include "recording/x11_desktop.h"

#include <xcb/xcb.h>

#include "recording/xcb_reply.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kv {

namespace {

template <class T>
using Reply = XcbReply<T>;

// When the connection fails, c is null and root stays 0. Every public function calls require()
// right after constructing one. root is the root window of the screen named by the display string.
struct Connection {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    explicit Connection(const std::string& display) {
        int screenNumber = 0;
        // An empty string passes null, so xcb_connect uses $DISPLAY.
        c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
            return;
        }
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
        // Steps the screen iterator to the screen number that xcb_connect chose.
        for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
        root = it.data->root;
    }
    ~Connection() {
        if (c) xcb_disconnect(c);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    void require() const {
        if (!c) throw RecordingError("Cannot open the X display: is DISPLAY set and the X server running?");
    }
    xcb_atom_t atom(const char* name) const {
        Reply<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::uint16_t(std::strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    // The property's bytes; empty when it is missing.
    std::string property(xcb_window_t w, xcb_atom_t name, xcb_atom_t type, std::uint32_t maxWords = 4096) const {
        if (name == XCB_ATOM_NONE) return {};
        // The length is counted in 32-bit words, so a value longer than maxWords comes back
        // truncated.
        Reply<xcb_get_property_reply_t> r(
            xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, maxWords), nullptr));
        if (!r) return {};
        const auto* data = static_cast<const char*>(xcb_get_property_value(r.get()));
        return std::string(data, data + xcb_get_property_value_length(r.get()));
    }
    std::vector<xcb_window_t> children(xcb_window_t w) const {
        Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr));
        if (!r) return {};
        const xcb_window_t* first = xcb_query_tree_children(r.get());
        return std::vector<xcb_window_t>(first, first + xcb_query_tree_children_length(r.get()));
    }
};

std::string TitleOf(const Connection& x, xcb_window_t w) {
    // Prefers the EWMH UTF-8 title and falls back to the legacy WM_NAME.
    std::string title = x.property(w, x.atom("_NET_WM_NAME"), x.atom("UTF8_STRING"));
    if (title.empty()) title = x.property(w, XCB_ATOM_WM_NAME, XCB_ATOM_STRING);
    return title;
}

// The window's rectangle on the root window; nothing for one that is gone or not shown.
std::optional<ScreenRegion> ShownRect(const Connection& x, xcb_window_t w) {
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(x.c, xcb_get_window_attributes(x.c, w), nullptr));
    Reply<xcb_get_geometry_reply_t> g(xcb_get_geometry_reply(x.c, xcb_get_geometry(x.c, w), nullptr));
    Reply<xcb_translate_coordinates_reply_t> at(
        xcb_translate_coordinates_reply(x.c, xcb_translate_coordinates(x.c, w, x.root, 0, 0), nullptr));
    // Windows smaller than 2×2 are left out along with unmapped ones. g's position is relative to
    // the parent, so the root position comes from translating the window's (0,0).
    if (!a || !g || !at || a->map_state != XCB_MAP_STATE_VIEWABLE || g->width < 2 || g->height < 2)
        return std::nullopt;
    return ScreenRegion{at->dst_x, at->dst_y, g->width, g->height};
}

// The window inside `w` (or `w` itself), depth first, that carries WM_STATE: the
// application's window inside a window manager's frame; 0 when none does.
xcb_window_t FindClient(const Connection& x, xcb_window_t w, xcb_atom_t wmState, int depth = 0) {
    // One word is enough because only the property's presence matters.
    if (!x.property(w, wmState, XCB_ATOM_ANY, 1).empty()) return w;
    // The search goes at most three levels below the starting window.
    if (depth >= 3) return 0;
    for (xcb_window_t child : x.children(w))
        if (const xcb_window_t found = FindClient(x, child, wmState, depth + 1)) return found;
    return 0;
}

xcb_keycode_t KeycodeOf(xcb_connection_t* c, xcb_keysym_t sym) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    // Covers every keycode of the server; for example, 8..255 gives 248. The first keycode that
    // yields sym at any level wins, and 0 means none does.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, std::uint8_t(count)), nullptr));
    if (!map) return 0;
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
    const int per = map->keysyms_per_keycode;
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < per; ++i)
            if (syms[k * per + i] == sym) return xcb_keycode_t(setup->min_keycode + k);
    return 0;
}

} // namespace

std::vector<X11WindowInfo> ListX11Windows(const std::string& display) {
    const Connection x(display);
    x.require();
    std::vector<X11WindowInfo> out;
    // _NET_CLIENT_LIST holds 32-bit window ids, so its byte count divided by 4 is the number of
    // windows.
    const std::string clients = x.property(x.root, x.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 65536);
    std::vector<xcb_window_t> windows(clients.size() / 4);
    std::memcpy(windows.data(), clients.data(), windows.size() * 4);
    // A window manager's list marks the windows as managed. Without one, the root's children are
    // taken instead, and only those with a title are kept.
    const bool managed = !windows.empty();
    if (!managed) windows = x.children(x.root);
    for (xcb_window_t w : windows) {
        const std::optional<ScreenRegion> rect = ShownRect(x, w);
        std::string title = TitleOf(x, w);
        if (!rect || (!managed && title.empty())) continue;
        out.push_back(X11WindowInfo{w, std::move(title), *rect});
    }
    return out;
}

// Blocks until a click, any key, cancel or a connection error. Returns 0 for a key, cancel, or a
// click on the root itself.
std::uint32_t PickX11WindowByClick(const std::atomic<bool>& cancel, const std::string& display) {
    const Connection x(display);
    x.require();
    // The crosshair of the standard cursor font (glyph 34, its mask 35).
    const xcb_font_t font = xcb_generate_id(x.c);
    xcb_open_font(x.c, font, 6, "cursor");
    const xcb_cursor_t cursor = xcb_generate_id(x.c);
    // Black foreground and white background.
    xcb_create_glyph_cursor(x.c, cursor, font, font, 34, 35, 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF);
    Reply<xcb_grab_pointer_reply_t> grab(xcb_grab_pointer_reply(
        x.c,
        xcb_grab_pointer(x.c, 0, x.root, XCB_EVENT_MASK_BUTTON_PRESS, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC,
                         XCB_NONE, cursor, XCB_CURRENT_TIME),
        nullptr));
    const bool grabbed = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
    // Whether the keyboard grab succeeded is not checked; only the pointer grab is required.
    Reply<xcb_grab_keyboard_reply_t> keys(xcb_grab_keyboard_reply(
        x.c, xcb_grab_keyboard(x.c, 0, x.root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC), nullptr));
    // The pointer grab keeps using the cursor, so the ids can be released at once.
    xcb_free_cursor(x.c, cursor);
    xcb_close_font(x.c, font);
    if (!grabbed) throw RecordingError("Another program holds the mouse pointer: the window cannot be picked");
    std::uint32_t picked = 0;
    bool done = false;
    // Polling every 50 ms lets cancel be noticed without waiting on the server.
    while (!done && !cancel && !xcb_connection_has_error(x.c)) {
        XcbReply<xcb_generic_event_t> e(xcb_poll_for_event(x.c));
        if (!e) {
            xcb_flush(x.c);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        // The top bit marks events sent with SendEvent; masking it off treats them like the
        // server's own.
        const int type = e->response_type & 0x7F;
        if (type == XCB_BUTTON_PRESS) {
            const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(e.get());
            // child is the root's child under the pointer, which a window manager makes its frame;
            // it is 0 on the bare root.
            if (press->child) {
                // Without a window manager the root window's child is the application's window.
                picked = FindClient(x, press->child, x.atom("WM_STATE"));
                if (!picked) picked = press->child;
            }
            done = true;
        } else if (type == XCB_KEY_PRESS) {
            done = true;
        }
    }
    // The grabs are released on every way out of the loop; the throw above leaves before any grab
    // is held.
    xcb_ungrab_pointer(x.c, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(x.c, XCB_CURRENT_TIME);
    xcb_flush(x.c);
    return picked;
}

X11GlobalKey::~X11GlobalKey() { stop(); }

// stop() runs first, so only one grab is ever held. The key is the one producing keysym 'r'
// (Latin-1 keysyms equal their characters) with Control and Mod1. The connection is separate from
// Connection because it outlives this call.
bool X11GlobalKey::start(std::function<void()> pressed, const std::string& display) {
    stop();
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), &screenNumber);
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    const xcb_window_t root = it.data->root;
    const xcb_keycode_t key = KeycodeOf(c, 'r');
    bool ok = key != 0;
    // Caps Lock (Lock) and Num Lock (Mod2) must not keep the key from working.
    const std::uint16_t base = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1;
    // Four grabs cover Control+Mod1+R with Lock, Mod2, both or neither held.
    for (const int extra : {0, int(XCB_MOD_MASK_LOCK), int(XCB_MOD_MASK_2), XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2}) {
        if (!ok) break;
        Reply<xcb_generic_error_t> error(xcb_request_check(
            c, xcb_grab_key_checked(c, 1, root, std::uint16_t(base | extra), key, XCB_GRAB_MODE_ASYNC,
                                    XCB_GRAB_MODE_ASYNC)));
        ok = !error; // BadAccess: another program has it
    }
    // Disconnecting also releases any grabs that succeeded before the failing one.
    if (!ok) {
        xcb_disconnect(c);
        return false;
    }
    connection_ = c;
    pressed_ = std::move(pressed);
    stopping_ = false;
    // pressed_ runs on this thread. Only the grabbed key combinations produce key events on this
    // connection.
    thread_ = std::thread([this] {
        while (!stopping_ && !xcb_connection_has_error(connection_)) {
            XcbReply<xcb_generic_event_t> e(xcb_poll_for_event(connection_));
            if (!e) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            if ((e->response_type & 0x7F) == XCB_KEY_PRESS && pressed_) pressed_();
        }
    });
    return true;
}

// The thread is joined before the disconnect, so it never polls a closed connection. Calling stop
// again does nothing more.
void X11GlobalKey::stop() {
    stopping_ = true;
    if (thread_.joinable()) thread_.join();
    if (connection_) xcb_disconnect(connection_); // releases the grabs
    connection_ = nullptr;
}

} // namespace kv
