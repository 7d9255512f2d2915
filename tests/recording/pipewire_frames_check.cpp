// Checks the reading half of the portal path against a real PipeWire daemon: this program
// publishes a video stream of a known pattern (a driver producing 10 frames a second) and
// reads it back through PipeWireFrames, cropped to a region, as a screen cast's stream is
// read. Runs inside scripts/wayland-session.sh (which starts PipeWire and WirePlumber);
// prints what it saw and exits 0 when the crop is the pattern's. No portal is involved.
#include "recording/pipewire_frames.h"

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// The producer's frame size: OnParam sizes its buffers from it and OnProcess fills every row, so
// the crop checked in main has to lie inside 320 by 200.
constexpr int kWidth = 320, kHeight = 200;

// The pattern's pixel at (x, y) as blue, green, red.
void Pattern(int x, int y, std::uint8_t* bgr) {
    // Each channel wraps through the uint8_t cast; for example (300, 10) gives blue 44, green 10
    // and red 64, since 300 + 20 = 320 and 320 - 256 = 64.
    bgr[0] = std::uint8_t(x);
    bgr[1] = std::uint8_t(y);
    bgr[2] = std::uint8_t(x + 2 * y);
}

// State shared between main and the stream callbacks, which run on the thread loop's thread; node
// starts as SPA_ID_INVALID and main polls it until OnState stores the stream's node id.
struct Producer {
    pw_thread_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    spa_hook listener{};
    spa_source* timer = nullptr;
    std::uint32_t node = SPA_ID_INVALID;
};

// Publishes the node id once the stream is paused or streaming. On entering streaming it arms the
// timer, which paces this driver stream at the 10 frames a second that main declares.
void OnState(void* data, pw_stream_state, pw_stream_state state, const char* error) {
    auto* p = static_cast<Producer*>(data);
    if (state == PW_STREAM_STATE_PAUSED || state == PW_STREAM_STATE_STREAMING) p->node = pw_stream_get_node_id(p->stream);
    if (state == PW_STREAM_STATE_STREAMING) {
        // 0 seconds plus 100,000,000 ns is 0.1 s, for both the first expiry and the repeat.
        timespec interval{0, 100'000'000};
        pw_loop_update_timer(pw_thread_loop_get_loop(p->loop), p->timer, &interval, &interval, false);
    }
    if (state == PW_STREAM_STATE_ERROR) std::fprintf(stderr, "producer: %s\n", error ? error : "error");
}

// Once a format is fixed, answers with buffer needs: 2 to 8 buffers (4 preferred), one block of
// 320 * 200 * 4 = 256,000 bytes with a stride of 1,280, in memory that is either a plain pointer
// or an fd.
void OnParam(void* data, uint32_t id, const spa_pod* param) {
    auto* p = static_cast<Producer*>(data);
    if (!param || id != SPA_PARAM_Format) return;
    std::uint8_t buffer[256];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const auto* buffers = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers, SPA_POD_CHOICE_RANGE_Int(4, 2, 8),
        SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_size, SPA_POD_Int(kWidth * kHeight * 4),
        SPA_PARAM_BUFFERS_stride, SPA_POD_Int(kWidth * 4), SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    pw_stream_update_params(p->stream, &buffers, 1);
}

// Writes the whole pattern into a dequeued buffer, 4 bytes per pixel in BGRx order with the
// padding byte set to 255, and queues it back; with no free buffer it returns until the next tick.
void OnProcess(void* data) {
    auto* p = static_cast<Producer*>(data);
    pw_buffer* b = pw_stream_dequeue_buffer(p->stream);
    if (!b) return;
    spa_data& d = b->buffer->datas[0];
    // With no mapped memory the buffer goes back unfilled, without chunk sizes.
    if (d.data) {
        for (int y = 0; y < kHeight; ++y) {
            auto* row = static_cast<std::uint8_t*>(d.data) + std::size_t(y) * kWidth * 4;
            for (int x = 0; x < kWidth; ++x) {
                Pattern(x, y, row + x * 4);
                row[x * 4 + 3] = 255;
            }
        }
        // The chunk tells consumers which bytes of the block hold the frame.
        d.chunk->offset = 0;
        d.chunk->stride = kWidth * 4;
        d.chunk->size = kWidth * kHeight * 4;
    }
    pw_stream_queue_buffer(p->stream, b);
}

// Each tick makes the driver stream run a cycle, which calls OnProcess.
void OnTimer(void* data, uint64_t) {
    auto* p = static_cast<Producer*>(data);
    pw_stream_trigger_process(p->stream);
}

} // namespace

int main() {
    pw_init(nullptr, nullptr);
    Producer p;
    p.loop = pw_thread_loop_new("pattern", nullptr);
    pw_context* context = pw_context_new(pw_thread_loop_get_loop(p.loop), nullptr, 0);
    pw_thread_loop_start(p.loop);
    // The loop thread is already running, so the core, timer and stream are created with its lock
    // held.
    pw_thread_loop_lock(p.loop);
    pw_core* core = pw_context_connect(context, nullptr, 0);
    if (!core) {
        pw_thread_loop_unlock(p.loop);
        std::fprintf(stderr, "FAIL: no PipeWire daemon to connect to\n");
        return 1;
    }
    // The timer exists before the stream connects, so OnState can arm it.
    p.timer = pw_loop_add_timer(pw_thread_loop_get_loop(p.loop), OnTimer, &p);
    p.stream = pw_stream_new(core, "kelvora test pattern",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Source",
                                               PW_KEY_MEDIA_CLASS, "Video/Source", nullptr));
    pw_stream_events events{};
    events.version = PW_VERSION_STREAM_EVENTS;
    events.state_changed = OnState;
    events.param_changed = OnParam;
    events.process = OnProcess;
    pw_stream_add_listener(p.stream, &p.listener, &events, &p);
    std::uint8_t buffer[512];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    spa_rectangle size{kWidth, kHeight};
    spa_fraction rate{10, 1};
    const spa_pod* params[1];
    params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_Id(SPA_VIDEO_FORMAT_BGRx), SPA_FORMAT_VIDEO_size, SPA_POD_Rectangle(&size), SPA_FORMAT_VIDEO_framerate,
        SPA_POD_Fraction(&rate)));
    // The driver flag lets this stream pace the graph through the timer; the map flag makes fd
    // buffers readable through d.data in OnProcess.
    pw_stream_connect(p.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                      pw_stream_flags(PW_STREAM_FLAG_DRIVER | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
    pw_thread_loop_unlock(p.loop);

    // Waits at most 50 * 100 ms = 5 s for OnState to publish a node id.
    for (int i = 0; i < 50 && p.node == SPA_ID_INVALID; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (p.node == SPA_ID_INVALID) {
        std::fprintf(stderr, "FAIL: the pattern stream got no node\n");
        return 1;
    }
    int status = 1;
    try {
        // A 100 by 50 area at (10, 20), inside the 320 by 200 stream.
        const kv::ScreenRegion crop{10, 20, 100, 50};
        kv::PipeWireFrames frames(-1, p.node, 10, crop);
        kv::Raster picture;
        bool got = false;
        // Polls up to 100 times, 50 ms apart, for about 5 s in all.
        for (int i = 0; i < 100 && !got; ++i) {
            got = frames.latest(picture);
            if (!got) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        if (!got) {
            std::fprintf(stderr, "FAIL: no frame came from node %u\n", p.node);
        } else {
            int wrong = 0;
            for (int y = 0; y < crop.height; ++y)
                for (int x = 0; x < crop.width; ++x) {
                    std::uint8_t want[3];
                    Pattern(crop.x + x, crop.y + y, want);
                    // The raster has 3 bytes per pixel in Pattern's blue, green, red order; crop
                    // pixel (0, 0) is stream pixel (10, 20).
                    const std::uint8_t* have = picture.scanLine(y) + x * 3;
                    wrong += have[0] != want[0] || have[1] != want[1] || have[2] != want[2];
                }
            std::printf("node %u: %dx%d stream, %ld frames, crop %dx%d, %d pixels differ from the pattern\n", p.node,
                        frames.streamSize().width, frames.streamSize().height, frames.framesSeen(), picture.width(),
                        picture.height(), wrong);
            // Exits 0 only for a frame of exactly the crop's size with no differing pixel.
            status = picture.width() == crop.width && picture.height() == crop.height && wrong == 0 ? 0 : 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "FAIL: %s\n", e.what());
    }
    // The stream is destroyed under the lock, since its callbacks run on the loop thread.
    pw_thread_loop_lock(p.loop);
    pw_stream_destroy(p.stream);
    pw_thread_loop_unlock(p.loop);
    pw_thread_loop_stop(p.loop);
    return status;
}
