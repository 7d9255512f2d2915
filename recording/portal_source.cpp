// The portal path. The D-Bus requests are made on the calling thread, each waiting for
// its Request object's Response signal in a local event loop; the PipeWire stream runs on
// PipeWire's own thread loop and keeps the newest frame (cropped) for grab().
#include "recording/portal_source.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QObject>
#include <QRandomGenerator>
#include <QTimer>

#include <pipewire/pipewire.h>
#include <spa/param/video/format-utils.h>
#include <spa/param/video/raw.h>

#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace kv {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

constexpr int kAnswerTimeoutMs = 120'000; // the user may take a while in the portal's dialog
constexpr std::uint32_t kSourceMonitor = 1;
constexpr std::uint32_t kCursorHidden = 1, kCursorEmbedded = 2;
constexpr std::uint32_t kPersistUntilRevoked = 2;

const char* kNoPortal = "No ScreenCast portal: install xdg-desktop-portal with the backend of your desktop: "
                        "-gnome, -kde or -wlr, then log in again";

// Waits for one portal request's Response signal.
class ResponseWaiter : public QObject {
    Q_OBJECT
public:
    std::uint32_t response = 2; // 0 success, 1 refused by the user, 2 other failure
    QVariantMap results;
    bool answered = false;
    QEventLoop loop;

public Q_SLOTS:
    void onResponse(uint code, const QVariantMap& values) {
        response = code;
        results = values;
        answered = true;
        loop.quit();
    }
};

QString NewToken() { return QStringLiteral("kelvora%1").arg(QRandomGenerator::global()->generate()); }

// Calls ScreenCast.METHOD(args..., options with a fresh handle_token) and returns the results
// of its Response; raises for a failed call, a refusal or no answer.
QVariantMap CallRequest(QDBusConnection& bus, const QString& method, QList<QVariant> args, QVariantMap options) {
    const QString token = NewToken();
    options.insert(QStringLiteral("handle_token"), token);
    QString sender = bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
    ResponseWaiter waiter;
    // Subscribed before the call so an immediate answer is not missed.
    bus.connect(kPortalService, path, kRequest, QStringLiteral("Response"), &waiter,
                SLOT(onResponse(uint, QVariantMap)));
    QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCast, method);
    args.append(options);
    call.setArguments(args);
    const QDBusMessage reply = bus.call(call, QDBus::Block, kAnswerTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            throw RecordingError(kNoPortal);
        throw RecordingError("The ScreenCast portal failed: " + reply.errorMessage().toStdString());
    }
    if (!waiter.answered) {
        QTimer::singleShot(kAnswerTimeoutMs, &waiter.loop, &QEventLoop::quit);
        waiter.loop.exec();
    }
    bus.disconnect(kPortalService, path, kRequest, QStringLiteral("Response"), &waiter,
                   SLOT(onResponse(uint, QVariantMap)));
    if (!waiter.answered) throw RecordingError("The ScreenCast portal did not answer");
    if (waiter.response == 1) throw RecordingError("Screen recording was refused");
    if (waiter.response != 0)
        throw RecordingError("The ScreenCast portal could not start the screen cast (" + method.toStdString() +
                             " failed)");
    return waiter.results;
}

QVariant PortalProperty(QDBusConnection& bus, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(kPortalService, kPortalPath,
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({kScreenCast, name});
    const QDBusMessage reply = bus.call(get, QDBus::Block, 10'000);
    if (reply.type() == QDBusMessage::ErrorMessage || reply.arguments().isEmpty()) throw RecordingError(kNoPortal);
    return reply.arguments().at(0).value<QDBusVariant>().variant();
}

// The first stream's PipeWire node of Start's results ("streams": a(ua{sv})).
std::uint32_t FirstStreamNode(const QVariantMap& results) {
    const QDBusArgument streams = results.value(QStringLiteral("streams")).value<QDBusArgument>();
    std::uint32_t node = 0;
    bool found = false;
    streams.beginArray();
    while (!streams.atEnd()) {
        uint id = 0;
        QVariantMap properties;
        streams.beginStructure();
        streams >> id >> properties;
        streams.endStructure();
        if (!found) node = id;
        found = true;
    }
    streams.endArray();
    if (!found) throw RecordingError("The ScreenCast portal started no stream");
    return node;
}

} // namespace

struct PortalScreenSource::State {
    std::string restoreToken;
    QString sessionHandle;
    ScreenSourceOptions options;

    pw_thread_loop* loop = nullptr;
    pw_context* context = nullptr;
    pw_core* core = nullptr;
    pw_stream* stream = nullptr;
    spa_hook streamListener{};
    spa_video_info_raw format{};

    std::mutex mutex;          // guards what follows, written by PipeWire's thread
    Raster latest;             // the newest frame, cropped to the region
    bool haveFrame = false;
    bool regionOutside = false; // the region does not fit the stream's picture
    int streamWidth = 0, streamHeight = 0;
    long framesSeen = 0;
    bool sawNonBlack = false;
    std::string streamError;

    void onFormat(const spa_pod* param);
    void onProcess();
    void close();
};

namespace {

void OnParamChanged(void* data, uint32_t id, const spa_pod* param) {
    if (param && id == SPA_PARAM_Format) static_cast<PortalScreenSource::State*>(data)->onFormat(param);
}
void OnProcess(void* data) { static_cast<PortalScreenSource::State*>(data)->onProcess(); }
void OnStateChanged(void* data, pw_stream_state, pw_stream_state state, const char* error) {
    auto* s = static_cast<PortalScreenSource::State*>(data);
    if (state == PW_STREAM_STATE_ERROR) {
        std::lock_guard<std::mutex> lock(s->mutex);
        s->streamError = error ? error : "stream error";
    }
}

pw_stream_events MakeStreamEvents() {
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = OnStateChanged;
    e.param_changed = OnParamChanged;
    e.process = OnProcess;
    return e;
}
const pw_stream_events kStreamEvents = MakeStreamEvents();

} // namespace

void PortalScreenSource::State::onFormat(const spa_pod* param) {
    spa_video_info_raw info{};
    if (spa_format_video_raw_parse(param, &info) < 0) return;
    format = info;
    {
        std::lock_guard<std::mutex> lock(mutex);
        streamWidth = int(info.size.width);
        streamHeight = int(info.size.height);
    }
    // Buffers in memory the stream maps for us (no GPU buffers).
    std::uint8_t buffer[256];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    const auto* buffers = static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_dataType,
        SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd))));
    pw_stream_update_params(stream, &buffers, 1);
}

void PortalScreenSource::State::onProcess() {
    pw_buffer* newest = nullptr;
    while (pw_buffer* b = pw_stream_dequeue_buffer(stream)) {
        if (newest) pw_stream_queue_buffer(stream, newest);
        newest = b;
    }
    if (!newest) return;
    const spa_data& d = newest->buffer->datas[0];
    const int w = int(format.size.width), h = int(format.size.height);
    if (d.data && d.chunk && d.chunk->size > 0 && w > 0 && h > 0) {
        const std::size_t stride = d.chunk->stride > 0 ? std::size_t(d.chunk->stride) : std::size_t(w) * 4;
        const auto* base = static_cast<const std::uint8_t*>(d.data) + d.chunk->offset;
        const bool rgbOrder = format.format == SPA_VIDEO_FORMAT_RGBx || format.format == SPA_VIDEO_FORMAT_RGBA;
        std::lock_guard<std::mutex> lock(mutex);
        ScreenRegion r = options.region.empty() ? ScreenRegion{0, 0, w, h} : options.region;
        regionOutside = r.x < 0 || r.y < 0 || r.x + r.width > w || r.y + r.height > h ||
                        std::size_t(h) * stride > d.maxsize;
        if (!regionOutside) {
            if (latest.width() != r.width || latest.height() != r.height) latest = Raster::forOverwrite(r.width, r.height);
            bool black = true;
            for (int y = 0; y < r.height; ++y) {
                const std::uint8_t* s = base + std::size_t(r.y + y) * stride + std::size_t(r.x) * 4;
                std::uint8_t* o = latest.scanLine(y);
                for (int x = 0; x < r.width; ++x, s += 4, o += 3) {
                    o[0] = rgbOrder ? s[2] : s[0];
                    o[1] = s[1];
                    o[2] = rgbOrder ? s[0] : s[2];
                    black = black && !(s[0] | s[1] | s[2]);
                }
            }
            haveFrame = true;
            ++framesSeen;
            sawNonBlack = sawNonBlack || !black;
        }
    }
    pw_stream_queue_buffer(stream, newest);
}

void PortalScreenSource::State::close() {
    if (loop) pw_thread_loop_stop(loop);
    if (stream) pw_stream_destroy(stream);
    if (core) pw_core_disconnect(core);
    if (context) pw_context_destroy(context);
    if (loop) pw_thread_loop_destroy(loop);
    stream = nullptr;
    core = nullptr;
    context = nullptr;
    loop = nullptr;
    if (!sessionHandle.isEmpty()) {
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.call(QDBusMessage::createMethodCall(kPortalService, sessionHandle,
                                                QStringLiteral("org.freedesktop.portal.Session"),
                                                QStringLiteral("Close")),
                 QDBus::Block, 5'000);
        sessionHandle.clear();
    }
}

PortalScreenSource::PortalScreenSource(std::string restoreToken) : state_(std::make_unique<State>()) {
    state_->restoreToken = std::move(restoreToken);
}

PortalScreenSource::~PortalScreenSource() { state_->close(); }

void PortalScreenSource::start(const ScreenSourceOptions& options) {
    if (!QCoreApplication::instance()) throw ArgumentError("the portal source needs a QCoreApplication");
    State& s = *state_;
    s.close();
    s.options = options;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        throw RecordingError("No D-Bus session bus: the screen cannot be recorded through the desktop portal");
    const std::uint32_t version = PortalProperty(bus, QStringLiteral("version")).toUInt();
    const std::uint32_t cursorModes = PortalProperty(bus, QStringLiteral("AvailableCursorModes")).toUInt();

    QVariantMap session = CallRequest(bus, QStringLiteral("CreateSession"), {},
                                      {{QStringLiteral("session_handle_token"), NewToken()}});
    s.sessionHandle = session.value(QStringLiteral("session_handle")).toString();
    if (s.sessionHandle.isEmpty()) throw RecordingError("The ScreenCast portal made no session");
    const QDBusObjectPath handle(s.sessionHandle);

    QVariantMap select{{QStringLiteral("types"), kSourceMonitor}, {QStringLiteral("multiple"), false}};
    const std::uint32_t wanted = options.pointer ? kCursorEmbedded : kCursorHidden;
    if (cursorModes & wanted) select.insert(QStringLiteral("cursor_mode"), wanted);
    if (version >= 4) {
        select.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
        if (!s.restoreToken.empty())
            select.insert(QStringLiteral("restore_token"), QString::fromStdString(s.restoreToken));
    }
    CallRequest(bus, QStringLiteral("SelectSources"), {QVariant::fromValue(handle)}, select);
    const QVariantMap started = CallRequest(bus, QStringLiteral("Start"), {QVariant::fromValue(handle), QString()}, {});
    const std::uint32_t node = FirstStreamNode(started);
    if (started.contains(QStringLiteral("restore_token")))
        s.restoreToken = started.value(QStringLiteral("restore_token")).toString().toStdString();

    QDBusMessage open = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCast,
                                                       QStringLiteral("OpenPipeWireRemote"));
    open.setArguments({QVariant::fromValue(handle), QVariantMap()});
    const QDBusMessage remote = bus.call(open, QDBus::Block, 10'000);
    if (remote.type() == QDBusMessage::ErrorMessage || remote.arguments().isEmpty())
        throw RecordingError("The ScreenCast portal gave no PipeWire connection: " +
                             remote.errorMessage().toStdString());
    const int fd = fcntl(remote.arguments().at(0).value<QDBusUnixFileDescriptor>().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    if (fd < 0) throw RecordingError("The ScreenCast portal gave no PipeWire connection");

    pw_init(nullptr, nullptr);
    s.loop = pw_thread_loop_new("kelvora-record", nullptr);
    s.context = s.loop ? pw_context_new(pw_thread_loop_get_loop(s.loop), nullptr, 0) : nullptr;
    if (!s.context || pw_thread_loop_start(s.loop) < 0) {
        ::close(fd);
        throw RecordingError("PipeWire could not be started");
    }
    pw_thread_loop_lock(s.loop);
    s.core = pw_context_connect_fd(s.context, fd, nullptr, 0); // takes the descriptor
    if (s.core)
        s.stream = pw_stream_new(s.core, "Kelvora screen recording",
                                 pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                                   PW_KEY_MEDIA_ROLE, "Screen", nullptr));
    int connected = -1;
    if (s.stream) {
        pw_stream_add_listener(s.stream, &s.streamListener, &kStreamEvents, &s);
        std::uint8_t buffer[1024];
        spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
        spa_rectangle size{1920, 1080}, minSize{1, 1}, maxSize{16384, 16384};
        spa_fraction rate{std::uint32_t(options.fps), 1}, minRate{0, 1}, maxRate{1000, 1};
        const spa_pod* params[1];
        params[0] = static_cast<const spa_pod*>(spa_pod_builder_add_object(
            &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
            SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
            SPA_POD_CHOICE_ENUM_Id(5, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                                   SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA),
            SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &minSize, &maxSize),
            SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &minRate, &maxRate)));
        connected = pw_stream_connect(
            s.stream, PW_DIRECTION_INPUT, node,
            pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS), params, 1);
    }
    pw_thread_loop_unlock(s.loop);
    if (connected < 0) {
        s.close();
        throw RecordingError("The screen's PipeWire stream could not be opened");
    }
}

bool PortalScreenSource::grab(Raster& into) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.streamError.empty()) throw RecordingError("The screen's PipeWire stream failed: " + s.streamError);
    if (s.regionOutside) throw RecordingError("The region to record lies outside the screen");
    if (!s.haveFrame) return false;
    into = s.latest;
    return true;
}

void PortalScreenSource::stop() {
    State& s = *state_;
    long seen = 0;
    bool nonBlack = false;
    if (s.loop) {
        pw_thread_loop_lock(s.loop);
        std::lock_guard<std::mutex> lock(s.mutex);
        seen = s.framesSeen;
        nonBlack = s.sawNonBlack;
        pw_thread_loop_unlock(s.loop);
    }
    const bool wasStreaming = s.loop != nullptr;
    s.close();
    if (!wasStreaming) return;
    if (seen == 0) throw RecordingError("The screen's PipeWire stream delivered no frames");
    if (!nonBlack)
        throw RecordingError("The screen's PipeWire stream delivers only black frames: the desktop's portal backend "
                             "may not support this screen (try another xdg-desktop-portal backend)");
}

ScreenRegion PortalScreenSource::region() const {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.options.region.empty()) return s.options.region;
    return ScreenRegion{0, 0, s.streamWidth, s.streamHeight};
}

std::string PortalScreenSource::restoreToken() const { return state_->restoreToken; }

} // namespace kv

#include "portal_source.moc"
