// X11 capture. The root window covers every monitor in device pixels, so a region drawn
// on any monitor (and on a scaled one) is cut from it as it is. Only 32-bit pixels
// (depth 24 or 32, the layout every current server uses) are read: B, G, R, unused.
#include "recording/x11_source.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include "recording/xcb_reply.h"
#include <xcb/xfixes.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace kv {

namespace {

// Replies are held so that std::free runs when the scope ends, also when a RecordingError leaves
// start or grab early.
template <class T>
using Reply = XcbReply<T>;

// Copies rows of 32-bit B, G, R, X pixels into a Bgr24 raster of the same size.
void CopyBgrx(const std::uint8_t* src, std::size_t srcStride, Raster& into) {
    // Each source row starts srcStride bytes after the last; the fourth byte of each pixel is
    // dropped. For a width of 3, 12 source bytes per row become 9 raster bytes.
    for (int y = 0; y < into.height(); ++y) {
        const std::uint8_t* s = src + std::size_t(y) * srcStride;
        std::uint8_t* d = into.scanLine(y);
        for (int x = 0; x < into.width(); ++x, s += 4, d += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
        }
    }
}

} // namespace

X11ScreenSource::X11ScreenSource(std::string display) : display_(std::move(display)) {}

// Releases the shared segment and the connection if start succeeded and stop was not called.
X11ScreenSource::~X11ScreenSource() { stop(); }

void X11ScreenSource::start(const ScreenSourceOptions& options) {
    // A second start first releases the connection and segment of the previous one.
    stop();
    int screenNumber = 0;
    // screenNumber receives the screen the display name selects; a failed connection is reported
    // by xcb_connection_has_error rather than by the returned pointer.
    connection_ = xcb_connect(display_.empty() ? nullptr : display_.c_str(), &screenNumber);
    if (xcb_connection_has_error(connection_)) {
        stop();
        throw RecordingError("Cannot open the X display: is DISPLAY set and the X server running?");
    }
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && it.rem; ++i) xcb_screen_next(&it);
    const xcb_screen_t* screen = it.data;
    root_ = screen->root;
    bool fourBytes = false;
    // The pixmap format with the root's depth gives its bits per pixel; a 24-bit depth packed into
    // 3 bytes fails here.
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth) fourBytes = f.data->bits_per_pixel == 32;
    if (!fourBytes || screen->root_depth < 24) {
        stop();
        throw RecordingError("This X screen's colour depth cannot be recorded (24-bit colour is needed)");
    }
    const ScreenRegion whole{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    ScreenRegion area = whole;
    // Geometry gives the window's size, translation its top-left on the root; the result is
    // clipped to the screen. A window at x -50, 300 wide, on a 1920-wide screen gives left 0,
    // right 250.
    if (options.window) {
        Reply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, options.window), nullptr));
        Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, options.window, root_, 0, 0), nullptr));
        if (!g || !at) {
            stop();
            throw RecordingError("The window to record does not exist");
        }
        const int left = std::max<int>(at->dst_x, 0), top = std::max<int>(at->dst_y, 0);
        const int right = std::min<int>(at->dst_x + g->width, whole.width);
        const int bottom = std::min<int>(at->dst_y + g->height, whole.height);
        if (right <= left || bottom <= top) {
            stop();
            throw RecordingError("The region to record lies outside the screen");
        }
        area = ScreenRegion{left, top, right - left, bottom - top};
    }
    region_ = area;
    // options.region is relative to the area and is moved into root coordinates: region (10, 20)
    // in a window area at (100, 200) becomes (110, 220).
    if (!options.region.empty()) {
        region_ = options.region;
        region_.x += area.x;
        region_.y += area.y;
    }
    // An empty options.region already equals the area; any other region must lie wholly inside it.
    if (region_.x < area.x || region_.y < area.y || region_.x + region_.width > area.x + area.width ||
        region_.y + region_.height > area.y + area.height) {
        stop();
        throw RecordingError("The region to record lies outside the screen");
    }
    pointer_ = options.pointer;

    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection_, &xcb_shm_id);
    if (shm && shm->present) {
        // One 32-bit image of the region, rows packed at width × 4 bytes, which is the stride grab
        // reads with.
        const std::size_t bytes = std::size_t(region_.width) * std::size_t(region_.height) * 4;
        shmId_ = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (shmId_ >= 0) {
            void* data = shmat(shmId_, nullptr, 0);
            shmctl(shmId_, IPC_RMID, nullptr); // freed once both sides detach
            shmSegment_ = xcb_generate_id(connection_);
            // xcb_request_check waits for the server's answer, so a refused attach shows here and
            // not at the first grab.
            Reply<xcb_generic_error_t> error(
                xcb_request_check(connection_, xcb_shm_attach_checked(connection_, shmSegment_, shmId_, 0)));
            if (data == reinterpret_cast<void*>(-1) || error) { // a remote server: no shared memory
                if (data != reinterpret_cast<void*>(-1)) shmdt(data);
                // shmData_ stays null, so grab takes the GetImage path.
                shmId_ = -1;
            } else {
                shmData_ = static_cast<std::uint8_t*>(data);
            }
        }
    }
    if (pointer_) {
        const xcb_query_extension_reply_t* fixes = xcb_get_extension_data(connection_, &xcb_xfixes_id);
        if (fixes && fixes->present) {
            // XFixes needs its version negotiated before its other requests; the cursor is only
            // drawn with version 1 or later.
            Reply<xcb_xfixes_query_version_reply_t> v(xcb_xfixes_query_version_reply(
                connection_, xcb_xfixes_query_version(connection_, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION),
                nullptr));
            xfixes_ = v && v->major_version >= 1;
        }
    }
}

// Returns false before start or after stop. The raster is reallocated only when its size or format
// differs, so repeated grabs reuse it.
bool X11ScreenSource::grab(Raster& into) {
    if (!connection_) return false;
    if (into.width() != region_.width || into.height() != region_.height ||
        into.pixelFormat() != PixelFormat::Bgr24)
        into = Raster::forOverwrite(region_.width, region_.height);
    // X requests carry 16-bit coordinates and sizes.
    const auto x = std::int16_t(region_.x), y = std::int16_t(region_.y);
    const auto w = std::uint16_t(region_.width), h = std::uint16_t(region_.height);
    if (shmData_) {
        Reply<xcb_shm_get_image_reply_t> r(xcb_shm_get_image_reply(
            connection_,
            xcb_shm_get_image(connection_, root_, x, y, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, shmSegment_, 0),
            nullptr));
        if (!r) throw RecordingError("The X server stopped giving the screen's picture");
        CopyBgrx(shmData_, std::size_t(w) * 4, into);
    } else {
        Reply<xcb_get_image_reply_t> r(xcb_get_image_reply(
            connection_, xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, x, y, w, h, ~0u), nullptr));
        // The reply must carry at least w × h × 4 bytes before the copy reads them.
        if (!r || std::size_t(xcb_get_image_data_length(r.get())) < std::size_t(w) * h * 4)
            throw RecordingError("The X server stopped giving the screen's picture");
        CopyBgrx(xcb_get_image_data(r.get()), std::size_t(w) * 4, into);
    }
    if (pointer_ && xfixes_) drawPointer(into);
    return true;
}

// The cursor image is premultiplied ARGB, its hot spot at the pointer's position.
void X11ScreenSource::drawPointer(Raster& into) {
    // Without a cursor image the frame is kept without the pointer.
    Reply<xcb_xfixes_get_cursor_image_reply_t> c(
        xcb_xfixes_get_cursor_image_reply(connection_, xcb_xfixes_get_cursor_image(connection_), nullptr));
    if (!c) return;
    const std::uint32_t* argb = xcb_xfixes_get_cursor_image_cursor_image(c.get());
    // The image's top-left in raster coordinates: pointer at (500, 300), hot spot (4, 4), region
    // at (480, 290) gives left 16, top 6. Both loops start at -left or -top when negative,
    // clipping the cursor at every edge.
    const int left = c->x - c->xhot - region_.x, top = c->y - c->yhot - region_.y;
    for (int cy = std::max(0, -top); cy < c->height && top + cy < into.height(); ++cy) {
        std::uint8_t* row = into.scanLine(top + cy);
        for (int cx = std::max(0, -left); cx < c->width && left + cx < into.width(); ++cx) {
            const std::uint32_t p = argb[std::size_t(cy) * c->width + std::size_t(cx)];
            const unsigned a = p >> 24;
            if (!a) continue;
            std::uint8_t* d = row + std::size_t(left + cx) * 3;
            // Premultiplied blend: cursor colour plus the frame's colour scaled by 255 − alpha,
            // rounded. Alpha 128, cursor blue 64, frame blue 200: 64 + (200·127 + 127)/255 = 64 +
            // 100 = 164.
            const unsigned keep = 255 - a;
            d[0] = std::uint8_t(std::min(255u, (p & 0xFF) + (d[0] * keep + 127) / 255));
            d[1] = std::uint8_t(std::min(255u, ((p >> 8) & 0xFF) + (d[1] * keep + 127) / 255));
            d[2] = std::uint8_t(std::min(255u, ((p >> 16) & 0xFF) + (d[2] * keep + 127) / 255));
        }
    }
}

void X11ScreenSource::stop() {
    // The server-side detach needs the connection, so it comes before disconnecting; stop can be
    // called any number of times.
    if (connection_ && shmData_) xcb_shm_detach(connection_, shmSegment_);
    if (shmData_) shmdt(shmData_);
    shmData_ = nullptr;
    shmId_ = -1;
    if (connection_) xcb_disconnect(connection_);
    connection_ = nullptr;
    xfixes_ = false;
}

} // namespace kv
