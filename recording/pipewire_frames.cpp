// PipeWire stream reading. The stream offers 32-bit and 24-bit RGB layouts in memory the
// stream maps for us (no GPU buffers); each processed buffer replaces the kept frame.
#include "recording/pipewire_frames.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/raw.h>

#include <mutex>
#include <unistd.h>

namespace kv {

// Shared by the owning thread and PipeWire's loop thread; its address is the listener's data, so
// it must stay put while the stream lives.
struct PipeWireFrames::State {
    ScreenRegion region;
    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    // Ties the stream's events to this State; it must live as long as the stream.
    spa_hook listener{};
    spa_video_info_raw format{}; // written by PipeWire's thread before frames come

    mutable std::mutex mutex; // guards what follows, written by PipeWire's thread
    Raster latest;            // the newest frame, cropped to the region
    bool haveFrame = false;
    bool regionOutside = false; // the region does not fit the stream's picture
    int width = 0, height = 0;
    // Counts only frames copied into latest; read at the end to tell whether any frame ever came.
    long framesSeen = 0;
    bool sawNonBlack = false;
    std::string error;

    void onFormat(const spa_pod* param);
    void onProcess();
    void close();
};

namespace {

// Only a non-null Format parameter is handled; a null one, such as a cleared format, is ignored.
void OnParamChanged(void* data, uint32_t id, const spa_pod* param) {
    if (param && id == SPA_PARAM_Format) static_cast<PipeWireFrames::State*>(data)->onFormat(param);
}
void OnProcess(void* data) { static_cast<PipeWireFrames::State*>(data)->onProcess(); }
// Records only the error state, with its message or a generic one, under the mutex, so latest()
// raises it on the recorder's next grab.
void OnStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
    auto* s = static_cast<PipeWireFrames::State*>(data);
    if (state == PW_STREAM_STATE_ERROR) {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->error = error ? error : "stream error";
    }
}

// Built once at load with its version set, so PipeWire knows which callbacks the table has; it
// outlives every stream that uses it.
pw_stream_events MakeStreamEvents() {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = OnStateChanged;
    e.param_changed = OnParamChanged;
    e.process = OnProcess;
    return e;
}
const pw_stream_events kStreamEvents = MakeStreamEvents();

// Bytes per pixel and where blue and red are, for the layouts the stream accepts.
struct Layout {
    int bytes;
    int blue;
    int red;
};
// In the RGB layouts red is byte 0 and blue byte 2, in BGR the reverse; green is byte 1 in every
// layout, which onProcess relies on. Any format not listed is read as 4-byte BGR order.
Layout LayoutOf(std::uint32_t format) {
    switch (format) {
    case SPA_VIDEO_FORMAT_RGBx:
    case SPA_VIDEO_FORMAT_RGBA: return {4, 2, 0};
    case SPA_VIDEO_FORMAT_RGB: return {3, 2, 0};
    case SPA_VIDEO_FORMAT_BGR: return {3, 0, 2};
    default: return {4, 0, 2}; // BGRx, BGRA
    }
}

} // namespace

// Keeps the negotiated format for onProcess, publishes the size under the mutex for streamSize(),
// then asks for buffers in mapped memory or memfd only, layouts this class reads directly from the
// CPU.
void PipeWireFrames::State::onFormat(const spa_pod* param) {
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0) return;
    format = info;
    {
        std::lock_guard<std::mutex> lock(mutex);
        width = int(info.size.width);
        height = int(info.size.height);
    }
    std::uint8_t buffer[256];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const auto* buffers = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    pw_stream_update_params(stream, &buffers, 1);
}

// Drains every waiting buffer and keeps only the last, handing older ones straight back, so a slow
// reader always copies the newest picture instead of lagging behind.
void PipeWireFrames::State::onProcess() {
    pw_buffer* newest = nullptr;
    while (pw_buffer* b = pw_stream_dequeue_buffer(stream)) {
        if (newest) pw_stream_queue_buffer(stream, newest);
        newest = b;
    }
    if (!newest) return;
    const spa_data& d = newest->buffer->datas[0];
    const int w = int(format.size.width), h = int(format.size.height);
    const Layout layout = LayoutOf(format.format);
    if (d.data && d.chunk && d.chunk->size > 0 && w > 0 && h > 0) {
        // A zero stride means tightly packed rows: a width of 1920 in BGRx gives 1920 * 4 = 7680
        // bytes per row.
        const std::size_t stride =
            d.chunk->stride > 0 ? std::size_t(d.chunk->stride) : std::size_t(w) * std::size_t(layout.bytes);
        const auto* base = static_cast<const std::uint8_t*>(d.data) + d.chunk->offset;
        std::lock_guard<std::mutex> lock(mutex);
        // An empty region means the whole picture.
        const ScreenRegion r = region.empty() ? ScreenRegion{0, 0, w, h} : region;
        // Flagged for latest() to raise on the recorder's thread rather than thrown here on
        // PipeWire's thread.
        regionOutside = r.x < 0 || r.y < 0 || r.x + r.width > w || r.y + r.height > h;
        // The buffer must hold h full rows past the offset: 1080 rows of stride 7680 at offset 0
        // need 1079 * 7680 + 7680 = 8294400 bytes of maxsize.
        const bool fits = std::size_t(d.chunk->offset) + std::size_t(h - 1) * stride +
                              std::size_t(w) * std::size_t(layout.bytes) <= d.maxsize;
        if (!regionOutside && fits) {
            // Reallocated only when the region's size changes, so successive frames reuse the same
            // raster.
            if (latest.width() != r.width || latest.height() != r.height) latest = Raster::forOverwrite(r.width, r.height);
            bool black = true;
            for (int y = 0; y < r.height; ++y) {
                const std::uint8_t* s = base + std::size_t(r.y + y) * stride + std::size_t(r.x) * std::size_t(layout.bytes);
                std::uint8_t* o = latest.scanLine(y);
                // Writes 3 bytes per output pixel in blue, green, red order whatever the stream's
                // layout, dropping the fourth byte of 32-bit pixels.
                for (int x = 0; x < r.width; ++x, s += layout.bytes, o += 3) {
                    o[0] = s[layout.blue];
                    o[1] = s[1];
                    o[2] = s[layout.red];
                    black = black && !(o[0] | o[1] | o[2]);
                }
            }
            haveFrame = true;
            ++framesSeen;
            // Once any frame has a non-zero pixel, this stays true.
            sawNonBlack = sawNonBlack || !black;
        }
    }
    // The buffer goes back to the stream whether or not it was copied.
    pw_stream_queue_buffer(stream, newest);
}

// Stops the loop thread first so no callback runs while stream, core and context are torn down in
// reverse order of creation; nulling the pointers makes a second call do nothing.
void PipeWireFrames::State::close() {
    if (loop) pw_thread_loop_stop(loop);
    if (stream) pw_stream_destroy(stream);
    if (core) pw_core_disconnect(core);
    if (context) pw_context_destroy(context);
    if (loop) pw_thread_loop_destroy(loop);
    stream = nullptr;
    core = nullptr;
    context = nullptr;
    loop = nullptr;
}

PipeWireFrames::PipeWireFrames(int fd, std::uint32_t node, int fps, ScreenRegion region)
    : state_(std::make_unique<State>()) {
    State& s = *state_;
    s.region = region;
    // The loop thread starts before connecting, and the connection is made holding its lock so
    // callbacks cannot run on half-made state.
    pw_init(nullptr, nullptr);
    s.loop = pw_thread_loop_new("kelvora-record", nullptr);
    s.context = s.loop ? pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0) : nullptr;
    if (!s.context || pw_thread_loop_start(s.loop) < 0) {
        // Here the descriptor was never handed to PipeWire, so it is closed to keep the promise
        // that it is taken over.
        if (fd >= 0) ::close(fd);
        s.close();
        throw RecordingError("PipeWire could not be started");
    }
    pw_thread_loop_lock(s.loop);
    s.core = fd >= 0 ? pw_context_connect_fd(s.context, fd, nullptr, 0) // takes the descriptor
                     : pw_context_connect(s.context, nullptr, 0);
    if (s.core)
        s.stream = pw_stream_new(s.core, "Kelvora screen recording",
                                 pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                   PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    int connected = -1;
    if (s.stream) {
        pw_stream_add_listener(s.stream, &s.listener, &kStreamEvents, &s);
        std::uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        // Preferred values for negotiation: 1920 x 1080 within 1 to 16384 per side, and fps frames
        // a second within 0 to 1000.
        spa_rectangle size{1920, 1080}, minSize{1, 1}, maxSize{16384, 16384};
        spa_fraction rate{std::uint32_t(fps), 1}, minRate{0, 1}, maxRate{1000, 1};
        const spa_pod* params[1];
        // An enum choice counts its default among its seven values, so BGRx appears once as the
        // default and again among the six alternatives.
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
            SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
            SPA_POD_CHOICE_ENUM_Id(7, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                   SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_BGR,
                                   SPA_VIDEO_FORMAT_RGB),
            SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &minSize, &maxSize),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &minRate, &maxRate)));
        // AUTOCONNECT links to the given node; MAP_BUFFERS has PipeWire map memfd buffers so
        // onProcess can read d.data directly.
        connected = pw_stream_connect(s.stream, PW_DIRECTION_INPUT, node,
                                      pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS),
                                      params, 1);
    } else if (!s.core && fd >= 0) {
        ::close(fd);
    }
    pw_thread_loop_unlock(s.loop);
    // connected stays -1 when the core or the stream could not be made, so every failure shares
    // this cleanup; the lock is already released because close() stops the loop.
    if (connected < 0) {
        s.close();
        throw RecordingError("The screen's PipeWire stream could not be opened");
    }
}

PipeWireFrames::~PipeWireFrames() { state_->close(); }

// Called from the recorder's thread: errors noted on PipeWire's thread are raised before the
// no-frame check, and the frame is copied out under the lock while the loop thread keeps writing
// latest.
bool PipeWireFrames::latest(Raster& into) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.error.empty()) throw RecordingError("The screen's PipeWire stream failed: " + s.error);
    if (s.regionOutside) throw RecordingError("The region to record lies outside the screen");
    if (!s.haveFrame) return false;
    into = s.latest;
    return true;
}

ScreenRegion PipeWireFrames::streamSize() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return ScreenRegion{0, 0, state_->width, state_->height};
}

long PipeWireFrames::framesSeen() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->framesSeen;
}

bool PipeWireFrames::sawNonBlack() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->sawNonBlack;
}

} // namespace kv
