// The portal path. The D-Bus requests are made on the calling thread, each waiting for
// its Request object's Response signal in a local event loop; the stream it opens is read
// by PipeWireFrames.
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

#include "recording/pipewire_frames.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>

namespace kv {

namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

constexpr int kAnswerTimeoutMs = 120'000; // the user may take a while in the portal's dialog
// Bit values of the ScreenCast portal's source types and cursor modes; cursor modes are tested
// against the AvailableCursorModes bitmask.
constexpr std::uint32_t kSourceMonitor = 1, kSourceWindow = 2;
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
    // Tells a real Response from the timer quitting the loop, after which it stays false.
    bool answered = false;
    QEventLoop loop;

public Q_SLOTS:
    // The slot's signature matches the Response signal (u, a{sv}) so the string-based connect can
    // bind it.
    void onResponse(uint code, const QVariantMap& values) {
        response = code;
        results = values;
        answered = true;
        loop.quit();
    }
};

// A random number after a fixed prefix; the portal places it in a request or session object path,
// so only path-safe characters are used.
QString NewToken() { return QStringLiteral("kelvora%1").arg(QRandomGenerator::global()->generate()); }

// Calls ScreenCast.METHOD(args..., options with a fresh handle_token) and returns the results
// of its Response; raises for a failed call, a refusal or no answer.
QVariantMap CallRequest(QDBusConnection& bus, const QString& method, QList<QVariant> args, QVariantMap options) {
    const QString token = NewToken();
    options.insert(QStringLiteral("handle_token"), token);
    // The Request object path is predicted from the caller's unique bus name, minus its leading
    // colon and with dots as underscores: ":1.42" becomes "1_42", giving .../request/1_42/<token>.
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
    // The reply only carries the request handle; the actual answer comes later as the Response
    // signal.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kAnswerTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // These errors mean no ScreenCast portal is running or it lacks this interface or method.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface") ||
            reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod"))
            throw RecordingError(kNoPortal);
        throw RecordingError("The ScreenCast portal failed: " + reply.errorMessage().toStdString());
    }
    // Waits only when the answer did not already arrive during the blocking call; the timer bounds
    // the wait.
    if (!waiter.answered) {
        QTimer::singleShot(kAnswerTimeoutMs, &waiter.loop, &QEventLoop::quit);
        waiter.loop.exec();
    }
    // Unsubscribed before the result is judged, so the waiter about to go out of scope receives
    // nothing further.
    bus.disconnect(kPortalService, path, kRequest, QStringLiteral("Response"), &waiter,
                   SLOT(onResponse(uint, QVariantMap)));
    if (!waiter.answered) throw RecordingError("The ScreenCast portal did not answer");
    if (waiter.response == 1) throw RecordingError("Screen recording was refused");
    if (waiter.response != 0)
        throw RecordingError("The ScreenCast portal could not start the screen cast (" + method.toStdString() +
                             " failed)");
    return waiter.results;
}

// Reads a ScreenCast property through org.freedesktop.DBus.Properties.Get; any failure is reported
// as no portal. The value arrives wrapped in a QDBusVariant and is unwrapped.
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
    // "streams" arrives as a raw QDBusArgument and is demarshalled by hand; every entry is read to
    // keep the array walk balanced, but only the first id is kept: entries with ids 57 and 58 give
    // node 57.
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
    QString sessionHandle; // the portal's session, closed at the end
    ScreenSourceOptions options;
    std::unique_ptr<PipeWireFrames> frames;

    // Frames go first, so PipeWire stops reading before the portal session behind the stream
    // closes; clearing the handle makes a repeat call do nothing.
    void close() {
        frames.reset();
        if (sessionHandle.isEmpty()) return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.call(QDBusMessage::createMethodCall(kPortalService, sessionHandle,
                                                QStringLiteral("org.freedesktop.portal.Session"),
                                                QStringLiteral("Close")),
                 QDBus::Block, 5'000);
        sessionHandle.clear();
    }
};

// A token from an earlier session, possibly empty, lets the portal restore the previous choice
// instead of asking again.
PortalScreenSource::PortalScreenSource(std::string restoreToken) : state_(std::make_unique<State>()) {
    state_->restoreToken = std::move(restoreToken);
}

PortalScreenSource::~PortalScreenSource() { state_->close(); }

// Follows the portal's order: read version and cursor modes, CreateSession, SelectSources, Start,
// then OpenPipeWireRemote, each step using the session handle from CreateSession. An earlier
// session is closed first so start can be called again.
void PortalScreenSource::start(const ScreenSourceOptions& options) {
    // CallRequest runs a QEventLoop, which needs an application instance.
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

    // Asks for exactly one monitor or one window.
    QVariantMap select{{QStringLiteral("types"), options.window ? kSourceWindow : kSourceMonitor},
                       {QStringLiteral("multiple"), false}};
    const std::uint32_t wanted = options.pointer ? kCursorEmbedded : kCursorHidden;
    // The cursor mode is set only when the portal offers it; otherwise the portal's default
    // applies.
    if (cursorModes & wanted) select.insert(QStringLiteral("cursor_mode"), wanted);
    // Persist mode and restore tokens are sent only to version 4 or later of the interface.
    if (version >= 4) {
        select.insert(QStringLiteral("persist_mode"), kPersistUntilRevoked);
        if (!s.restoreToken.empty())
            select.insert(QStringLiteral("restore_token"), QString::fromStdString(s.restoreToken));
    }
    CallRequest(bus, QStringLiteral("SelectSources"), {QVariant::fromValue(handle)}, select);
    // Start takes the session and a parent window identifier, left empty here.
    const QVariantMap started = CallRequest(bus, QStringLiteral("Start"), {QVariant::fromValue(handle), QString()}, {});
    const std::uint32_t node = FirstStreamNode(started);
    // The stored token is replaced only when Start returns a new one.
    if (started.contains(QStringLiteral("restore_token")))
        s.restoreToken = started.value(QStringLiteral("restore_token")).toString().toStdString();

    QDBusMessage open = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kScreenCast,
                                                       QStringLiteral("OpenPipeWireRemote"));
    open.setArguments({QVariant::fromValue(handle), QVariantMap()});
    const QDBusMessage remote = bus.call(open, QDBus::Block, 10'000);
    if (remote.type() == QDBusMessage::ErrorMessage || remote.arguments().isEmpty())
        throw RecordingError("The ScreenCast portal gave no PipeWire connection: " +
                             remote.errorMessage().toStdString());
    // Duplicated to a fresh close-on-exec descriptor numbered 3 or higher, because the
    // QDBusUnixFileDescriptor closes its own copy while PipeWireFrames takes this one over.
    const int fd = fcntl(remote.arguments().at(0).value<QDBusUnixFileDescriptor>().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
    if (fd < 0) throw RecordingError("The ScreenCast portal gave no PipeWire connection");

    s.frames = std::make_unique<PipeWireFrames>(fd, node, options.fps, options.region);
}

// False before a successful start and until PipeWire has delivered a frame; stream errors are
// raised by latest().
bool PortalScreenSource::grab(Raster& into) { return state_->frames && state_->frames->latest(into); }

// The counts are read before close() destroys the frames, and the session is closed before either
// check raises, so no frames or only black ones fail the recording after cleanup. Without frames
// it just closes.
void PortalScreenSource::stop() {
    State& s = *state_;
    if (!s.frames) return s.close();
    const long seen = s.frames->framesSeen();
    const bool nonBlack = s.frames->sawNonBlack();
    s.close();
    if (seen == 0) throw RecordingError("The screen's PipeWire stream delivered no frames");
    if (!nonBlack)
        throw RecordingError("The screen's PipeWire stream delivers only black frames: the desktop's portal backend "
                             "may not support this screen (try another xdg-desktop-portal backend)");
}

// An explicit region wins; with none, the whole stream picture, which is 0 x 0 until a format has
// been negotiated.
ScreenRegion PortalScreenSource::region() const {
    const State& s = *state_;
    if (!s.options.region.empty() || !s.frames) return s.options.region;
    return s.frames->streamSize();
}

std::string PortalScreenSource::restoreToken() const { return state_->restoreToken; }

namespace {

// $XDG_STATE_HOME when set and non-empty, else $HOME/.local/state; with neither, an empty path,
// which makes reading and writing do nothing.
std::filesystem::path RestoreTokenFile() {
    const char* state = std::getenv("XDG_STATE_HOME");
    const char* home = std::getenv("HOME");
    std::filesystem::path dir = state && *state ? std::filesystem::path(state)
                                : home && *home ? std::filesystem::path(home) / ".local/state"
                                                : std::filesystem::path();
    return dir.empty() ? dir : dir / "kelvora" / "screencast-restore-token";
}

} // namespace

std::string ReadPortalRestoreToken() {
    const std::filesystem::path file = RestoreTokenFile();
    std::string token;
    // Only the first line is read; a missing file leaves the token empty.
    if (!file.empty()) std::getline(std::ifstream(file), token);
    return token;
}

void KeepPortalRestoreToken(const std::string& token) {
    const std::filesystem::path file = RestoreTokenFile();
    // An empty token is never written, so a token saved earlier survives a session that returned
    // none.
    if (file.empty() || token.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Overwrites the file with the token and a newline, which getline drops on reading; a failed
    // directory creation is ignored here.
    std::ofstream(file) << token << "\n";
}

} // namespace kv

#include "portal_source.moc"
