// The project file over libzip: the list as JSON (QtCore), the frames as PNG (our codec).
// The reader trusts nothing in the file: every count and size is checked against
// core/limits.h before it is used, and a member is found only by a name that stays inside
// the project.
#include "timeline/project_file.h"

#include "core/errors.h"
#include "core/file_ops.h"
#include "core/limits.h"
#include "core/stream.h"
#include "formats/picture_loader.h"
#include "formats/png/png_reader.h"
#include "formats/png/png_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QString>

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

namespace kv {

namespace {

// Each save writes this format text and version, and the reader rejects a list whose "format"
// differs or whose "version" is not exactly this number.
constexpr const char* kProjectFormat = "kelvora-project";
constexpr int kProjectVersion = 1;
// Canvas width and height are accepted from 0 to this value on reading.
constexpr int kMaxCanvasSide = 10000;    // the page's global size fields
// Entry offsets are accepted from -1048576 to 1048576 on reading.
constexpr int kMaxOffset = 1 << 20;      // offsets beyond any picture are damage
// The longest member name, in bytes, that NameStaysInside accepts.
constexpr std::size_t kMaxNameBytes = 255;
// The longest transition effect name, in bytes, that the reader accepts.
constexpr std::size_t kMaxEffectNameBytes = 64;

// An open archive, shared by the project's lazy pictures; libzip's handle is not for two
// threads at once.
class Archive {
public:
    // Opens a project held in memory. The archive reads straight from bytes_, so the vector is
    // moved into the member first and kept for as long as the archive lives. ZIP_CHECKCONS asks
    // libzip to check that the archive's directories agree before anything is read.
    Archive(std::string name, std::vector<std::uint8_t> bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
        if (source) {
            zip_ = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
            // When the open fails, the source still belongs to the caller and is freed here; after
            // a successful open it belongs to zip_.
            if (!zip_) zip_source_free(source);
        }
        if (!zip_) fail("not a project file (" + std::string(zip_error_strerror(&error)) + ")", &error);
        zip_error_fini(&error);
    }
    // Opens a project from disk. libzip's open code decides the message: errors opening or reading
    // the file say "cannot read", and every other code says "not a project file".
    Archive(std::string name, const std::filesystem::path& file) : name_(std::move(name)) {
        int code = 0;
        zip_ = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
        if (!zip_) {
            zip_error_t error;
            zip_error_init_with_code(&error, code);
            const std::string reason = zip_error_strerror(&error);
            zip_error_fini(&error);
            throw LoadError(name_ + ": " + (code == ZIP_ER_OPEN || code == ZIP_ER_READ ? "cannot read the file ("
                                                                                         : "not a project file (") +
                            reason + ")");
        }
    }
    // zip_discard closes the archive without writing anything, which suits a read-only archive.
    ~Archive() {
        if (zip_) zip_discard(zip_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    // Every reading error goes through here, so each message starts with the archive's name; the
    // optional error is finalized before the throw.
    [[noreturn]] void fail(const std::string& reason, zip_error_t* error = nullptr) const {
        if (error) zip_error_fini(error);
        throw LoadError(name_ + ": " + reason);
    }
    const std::string& name() const { return name_; }

    // This count is not taken under the mutex. ReadProject calls it before any lazy picture
    // exists.
    std::int64_t memberCount() const { return zip_get_num_entries(zip_, 0); }

    // The index of the member `memberName`, after checking that the name stays inside the
    // project and that the member is a plain file within the size budgets.
    zip_uint64_t find(const std::string& memberName, std::uint64_t maxBytes) {
        // Lazy pictures may call find and read from several threads. Each call holds the lock for
        // its whole libzip work.
        std::lock_guard<std::mutex> lock(mutex_);
        if (!NameStaysInside(memberName)) fail("\"" + memberName + "\" is not a name inside the project");
        const zip_int64_t index = zip_name_locate(zip_, memberName.c_str(), ZIP_FL_ENC_RAW);
        if (index < 0) fail("\"" + memberName + "\" is missing");
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // The file-type check runs only on members made on Unix, whose mode bits sit in the upper
        // 16 bits of the external attributes. A type of 0 (no mode recorded) passes; links and
        // folders are refused.
        if (zip_file_get_external_attributes(zip_, zip_uint64_t(index), 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            const unsigned type = (attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG) fail("\"" + memberName + "\" is a link or a folder, not a file");
        }
        zip_stat_t st;
        zip_stat_init(&st);
        // Both sizes must be known: the uncompressed size is checked against the budget, and the
        // compressed size is needed for the expansion check below.
        if (zip_stat_index(zip_, zip_uint64_t(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_COMP_SIZE))
            fail("\"" + memberName + "\" cannot be read");
        if (st.size > maxBytes) fail("\"" + memberName + "\" is larger than a project member may be");
        // The compressed size counts as at least 1, so an empty compressed stream cannot make the
        // ratio divide by zero.
        if (double(st.size) > kMaxZipExpansion * double(std::max<zip_uint64_t>(st.comp_size, 1)))
            fail("\"" + memberName + "\" expands more than compressed data can");
        // read looks the size up here, so a member can be read only after find has run on it.
        sizes_[zip_uint64_t(index)] = st.size;
        return zip_uint64_t(index);
    }

    // The whole member (found by `find`); its CRC is checked by libzip at the end.
    std::vector<std::uint8_t> read(zip_uint64_t index, const std::string& memberName) {
        std::lock_guard<std::mutex> lock(mutex_);
        // sizes_.at throws when `index` was never passed through find.
        const zip_uint64_t size = sizes_.at(index);
        zip_file_t* file = zip_fopen_index(zip_, index, 0);
        if (!file) fail("\"" + memberName + "\" cannot be read (" + std::string(zip_strerror(zip_)) + ")");
        // The buffer has one byte more than the stated size, so a member that gives more data than
        // its header says shows up as too long. For size 10 the buffer holds 11, and an 11th byte
        // makes got 11, which is greater than 10.
        std::vector<std::uint8_t> bytes(std::size_t(size) + 1);
        std::uint64_t got = 0;
        std::string error;
        for (;;) {
            const zip_int64_t n = zip_fread(file, bytes.data() + got, bytes.size() - got);
            if (n < 0) {
                error = zip_file_strerror(file);
                break;
            }
            // A read of zero bytes ends the member. Whether it was complete is judged after the
            // loop.
            if (n == 0) break;
            got += std::uint64_t(n);
            if (got > size) {
                error = "more data than its size";
                break;
            }
        }
        // On closing, libzip checks the CRC of the data read. An error there is not looked at;
        // only the sizes counted here are.
        zip_fclose(file);
        if (error.empty() && got != size) error = "shorter than its size";
        if (!error.empty()) fail("\"" + memberName + "\" is damaged (" + error + ")");
        // The extra byte used to detect overrun is dropped before returning.
        bytes.resize(std::size_t(size));
        return bytes;
    }

    // A relative path of plain components: no root, no drive, no "." or "..", no
    // backslash or control character, so it can name nothing outside the project.
    static bool NameStaysInside(const std::string& name) {
        // A leading slash would make the name rooted; names longer than kMaxNameBytes are refused
        // as well.
        if (name.empty() || name.size() > kMaxNameBytes || name.front() == '/') return false;
        for (unsigned char c : name)
            if (c < 0x20 || c == '\\' || c == ':' || c == 0x7F) return false;
        std::size_t start = 0;
        // The loop runs once past the last slash, so the last component is checked too. For "a//b"
        // the empty middle part is refused; for "frames/" the empty last part is refused.
        while (start <= name.size()) {
            const std::size_t end = std::min(name.find('/', start), name.size());
            const std::string part = name.substr(start, end - start);
            if (part.empty() || part == "." || part == "..") return false;
            start = end + 1;
        }
        return true;
    }

private:
    std::string name_;
    std::vector<std::uint8_t> bytes_; // the file, when opened from memory
    zip_t* zip_ = nullptr;
    std::mutex mutex_;
    std::map<zip_uint64_t, zip_uint64_t> sizes_; // members found, with their sizes
};

// Eight bytes hold '#', six hex digits and the NUL. For red 255, green 128 and blue 0 this gives
// "#FF8000".
std::string ColourText(Rgb c) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", RedOf(c), GreenOf(c), BlueOf(c));
    return text;
}

bool ParseColour(const QString& text, Rgb& colour) {
    // Accepts exactly '#' followed by six hex digits. For "#FF8000", v is 0xFF8000, which splits
    // into 255, 128 and 0. On failure `colour` is left unchanged.
    if (text.size() != 7 || text[0] != QLatin1Char('#')) return false;
    bool ok = false;
    const unsigned v = text.mid(1).toUInt(&ok, 16);
    if (!ok) return false;
    colour = MakeRgb(std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v));
    return true;
}

// An integer field within lo .. hi; `fallback` when the field is absent.
int IntField(const Archive& archive, const QJsonObject& o, const char* key, int lo, int hi, int fallback,
             const std::string& where) {
    // A field that is present but null still counts as present, so it fails the isDouble test
    // below.
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined()) return fallback;
    const double d = v.toDouble(std::nan(""));
    // JSON numbers arrive as doubles, so fractions are refused: 40.5 floors to 40, which differs
    // from 40.5, so it fails. NaN fails the comparison as well. A value that passes fits in int
    // because lo and hi are ints.
    if (!v.isDouble() || std::floor(d) != d || d < lo || d > hi)
        archive.fail(where + ": \"" + key + "\" must be a whole number from " + std::to_string(lo) + " to " +
                     std::to_string(hi));
    return int(d);
}

Project ReadProject(const std::shared_ptr<Archive>& archive) {
    const std::int64_t members = archive->memberCount();
    // The member count is checked before anything is located, and libzip's -1 for an error is
    // refused too.
    if (members < 0 || members > kMaxProjectMembers) archive->fail("holds more files than a project may");
    const zip_uint64_t listIndex = archive->find(kProjectListName, kMaxProjectListBytes);
    const std::vector<std::uint8_t> listBytes = archive->read(listIndex, kProjectListName);
    QJsonParseError parseError;
    // fromRawData wraps the bytes without copying them. listBytes outlives doc's parsing here.
    const QJsonDocument doc = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(listBytes.data()), qsizetype(listBytes.size())),
        &parseError);
    if (doc.isNull()) archive->fail("the project list is damaged (" + parseError.errorString().toStdString() + ")");
    if (!doc.isObject()) archive->fail("the project list is not a project");
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")).toString() != QLatin1String(kProjectFormat))
        archive->fail("not a Kelvora project");
    // An absent version falls back to 0, which then fails the comparison below.
    const int version = IntField(*archive, root, "version", 1, 1 << 30, 0, "project");
    if (version != kProjectVersion)
        archive->fail("a project of version " + std::to_string(version) + ", newer than this program reads");

    Project project;
    // A missing canvas object reads as an empty one, so every canvas field takes its fallback:
    // size 0×0, the background the Project starts with, and no stretch.
    const QJsonObject canvas = root.value(QLatin1String("canvas")).toObject();
    project.canvas.width = IntField(*archive, canvas, "width", 0, kMaxCanvasSide, 0, "canvas");
    project.canvas.height = IntField(*archive, canvas, "height", 0, kMaxCanvasSide, 0, "canvas");
    const QJsonValue background = canvas.value(QLatin1String("background"));
    if (!background.isUndefined() && !ParseColour(background.toString(), project.canvas.background))
        archive->fail("canvas: \"background\" must be a colour #RRGGBB");
    project.canvas.stretch = canvas.value(QLatin1String("stretch")).toBool(false);

    const QJsonArray entries = root.value(QLatin1String("entries")).toArray();
    // The entry count is checked before the loop, so a huge list is refused before any member is
    // looked up.
    if (entries.size() > kMaxProjectEntries) archive->fail("holds more entries than a project may");
    // Entries naming the same member share one LazyPicture, so find runs once per name and the
    // frame is decoded once.
    std::map<std::string, std::shared_ptr<LazyPicture>> pictures; // one per member
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const std::string where = "entry " + std::to_string(i + 1);
        if (!entries[i].isObject()) archive->fail(where + " is not an entry");
        const QJsonObject e = entries[i].toObject();
        const QJsonValue frame = e.value(QLatin1String("frame"));
        if (!frame.isString()) archive->fail(where + ": \"frame\" must name a frame file");
        const std::string member = frame.toString().toStdString();
        std::shared_ptr<LazyPicture>& picture = pictures[member];
        if (!picture) {
            // A member is found and size-checked while the list is read, but decoded only when its
            // picture is first wanted.
            const zip_uint64_t index = archive->find(member, kMaxProjectMemberBytes);
            // The lambda holds the archive's shared pointer, so the archive stays open as long as
            // any picture from it lives.
            picture = std::make_shared<LazyPicture>([archive, index, member] {
                const std::vector<std::uint8_t> png = archive->read(index, member);
                PictureParams params;
                try {
                    return DecodePng(png.data(), png.size(), params);
                } catch (const KelvoraError& e) {
                    // Decoding errors are rethrown with the archive and member name, so a damaged
                    // frame reported later, away from opening, still names its source.
                    throw LoadError(archive->name() + ": \"" + member + "\": " + e.what());
                }
            });
        }
        ProjectEntry entry;
        entry.picture = picture;
        // An absent delay means 500 ms; given delays run from 1 to 655350 ms.
        entry.delayMs = IntField(*archive, e, "delay", 1, 655350, 500, where);
        entry.offX = IntField(*archive, e, "x", -kMaxOffset, kMaxOffset, 0, where);
        entry.offY = IntField(*archive, e, "y", -kMaxOffset, kMaxOffset, 0, where);
        project.entries.push_back(std::move(entry));
    }

    const QJsonArray transitions = root.value(QLatin1String("transitions")).toArray();
    // There can be no more transitions than entries. With no entries, no transition is allowed at
    // all.
    if (transitions.size() > entries.size()) archive->fail("holds more transitions than entries");
    for (qsizetype i = 0; i < transitions.size(); ++i) {
        const std::string where = "transition " + std::to_string(i + 1);
        const QJsonObject t = transitions[i].toObject();
        ProjectTransition transition;
        // "after" must index an existing entry, from 0 to the number of entries minus 1; its
        // fallback of -1 marks it missing so the next test can fail it.
        transition.after = IntField(*archive, t, "after", 0, int(std::max<qsizetype>(entries.size() - 1, 0)), -1, where);
        const QJsonValue effect = t.value(QLatin1String("effect"));
        // A transition that is not an object reads as an empty one and fails here.
        if (transition.after < 0 || !effect.isString() || effect.toString().isEmpty())
            archive->fail(where + " needs \"after\" and \"effect\"");
        transition.effect = effect.toString().toStdString();
        if (transition.effect.size() > kMaxEffectNameBytes) archive->fail(where + ": the effect's name is too long");
        project.transitions.push_back(std::move(transition));
    }
    return project;
}

// A zip member whose bytes are made when libzip comes to write it: one PNG at a time is
// held, however long the project.
struct PngMember {
    // A PngMember is created with new and handed to zip_source_function. From then on the source
    // owns it and deletes it on ZIP_SOURCE_FREE.
    std::shared_ptr<LazyPicture> picture;
    std::vector<std::uint8_t> png;
    std::size_t pos = 0;
    zip_error_t error;
    // Points to WriteZip's local string; only the first failure is kept.
    std::string* failure; // the first encoding error, reported after zip_close

    static zip_int64_t Callback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
        PngMember* m = static_cast<PngMember*>(user);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            try {
                // Encoding happens at open, during zip_close. The picture is converted to Bgr24
                // first when it is in another format, on a copy, so the shared picture stays
                // unchanged.
                std::shared_ptr<const Raster> picture = m->picture->get();
                Raster rgb;
                const Raster* source = picture.get();
                if (source->pixelFormat() != PixelFormat::Bgr24) {
                    rgb = *source;
                    rgb.setPixelFormat(PixelFormat::Bgr24);
                    source = &rgb;
                }
                MemoryStream s;
                WritePng(s, *source, PictureParams());
                m->png = std::move(s.data());
            } catch (const std::exception& e) {
                if (m->failure->empty()) *m->failure = e.what();
                // The source reports a read error to libzip, which makes zip_close fail; WriteZip
                // then gives the stored message instead of libzip's.
                zip_error_set(&m->error, ZIP_ER_READ, 0);
                return -1;
            }
            m->pos = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // Reads continue from pos. Once the PNG is used up, n is 0, which tells libzip the
            // member has ended.
            const std::size_t n = std::min<std::size_t>(std::size_t(length), m->png.size() - m->pos);
            std::memcpy(data, m->png.data() + m->pos, n);
            m->pos += n;
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
            // The bytes are freed after each member is written, so only one encoded PNG is held at
            // a time.
            m->png = {};
            return 0;
        case ZIP_SOURCE_STAT:
            // No sizes are filled in; libzip learns them while reading the member.
            zip_stat_init(static_cast<zip_stat_t*>(data));
            return sizeof(zip_stat_t);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&m->error, data, length);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&m->error);
            delete m;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&m->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

// memberOf[i] is the member name for project.entries[i], so both must have the same length.
std::string ListText(const Project& project, const std::vector<std::string>& memberOf) {
    QJsonObject canvas;
    canvas.insert(QStringLiteral("width"), project.canvas.width);
    canvas.insert(QStringLiteral("height"), project.canvas.height);
    canvas.insert(QStringLiteral("background"), QString::fromStdString(ColourText(project.canvas.background)));
    canvas.insert(QStringLiteral("stretch"), project.canvas.stretch);
    QJsonArray entries;
    for (std::size_t i = 0; i < project.entries.size(); ++i) {
        const ProjectEntry& e = project.entries[i];
        QJsonObject o;
        o.insert(QStringLiteral("frame"), QString::fromStdString(memberOf[i]));
        o.insert(QStringLiteral("delay"), e.delayMs);
        o.insert(QStringLiteral("x"), e.offX);
        o.insert(QStringLiteral("y"), e.offY);
        entries.append(o);
    }
    QJsonArray transitions;
    for (const ProjectTransition& t : project.transitions)
        transitions.append(QJsonObject{{QStringLiteral("after"), t.after},
                                       {QStringLiteral("effect"), QString::fromStdString(t.effect)}});
    QJsonObject root;
    root.insert(QStringLiteral("format"), QLatin1String(kProjectFormat));
    root.insert(QStringLiteral("version"), kProjectVersion);
    root.insert(QStringLiteral("canvas"), canvas);
    root.insert(QStringLiteral("entries"), entries);
    root.insert(QStringLiteral("transitions"), transitions);
    // The list is indented JSON text, in the same key names that ReadProject expects.
    return QJsonDocument(root).toJson(QJsonDocument::Indented).toStdString();
}

void WriteZip(const std::filesystem::path& temp, const Project& project) {
    int code = 0;
    // ZIP_TRUNCATE starts from an empty archive, even if the temporary path holds an older file.
    zip_t* zip = zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!zip) throw WriteError("Cannot create file " + temp.string());
    std::string failure;
    // On any failure, check drops the archive unwritten and throws with libzip's reason.
    auto check = [&](bool ok) {
        if (ok) return;
        const std::string reason = zip_strerror(zip);
        zip_discard(zip);
        throw WriteError("Cannot write the project (" + reason + ")");
    };
    // One member per distinct picture, in the order first used.
    std::map<const LazyPicture*, std::string> members;
    std::vector<std::string> memberOf;
    for (const ProjectEntry& e : project.entries) {
        // The archive is discarded before the throw, so no partly written archive is left open.
        if (!e.picture) {
            zip_discard(zip);
            throw ArgumentError("a project entry without a picture");
        }
        // Pictures are keyed by the LazyPicture's address, so entries sharing a picture share a
        // member. Names are numbered from 1 after insertion: the first picture is
        // "frames/000001.png".
        auto [it, added] = members.emplace(e.picture.get(), std::string());
        if (added) {
            char name[32];
            std::snprintf(name, sizeof name, "frames/%06zu.png", members.size());
            it->second = name;
            PngMember* m = new PngMember{e.picture, {}, 0, {}, &failure};
            zip_error_init(&m->error);
            zip_source_t* source = zip_source_function(zip, &PngMember::Callback, m);
            // If the source was never made, the member is still owned here and is freed by hand.
            if (!source) {
                zip_error_fini(&m->error);
                delete m;
                check(false);
            }
            const zip_int64_t index = zip_file_add(zip, name, source, ZIP_FL_ENC_UTF_8);
            // A source that was not added is freed here, which calls FREE and deletes the member.
            if (index < 0) zip_source_free(source);
            check(index >= 0);
            // PNG is compressed already.
            check(zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0) == 0);
        }
        memberOf.push_back(it->second);
    }
    const std::string list = ListText(project, memberOf);
    // zip_source_buffer does not copy; `list` must stay alive until zip_close below, which happens
    // within this function.
    zip_source_t* listSource = zip_source_buffer(zip, list.data(), list.size(), 0);
    check(listSource != nullptr);
    if (zip_file_add(zip, kProjectListName, listSource, ZIP_FL_ENC_UTF_8) < 0) {
        zip_source_free(listSource);
        check(false);
    }
    // zip_close does the actual writing and calls each PngMember's callback. A failure there
    // prefers the first encoding error over libzip's message.
    if (zip_close(zip) != 0) {
        const std::string reason = failure.empty() ? std::string(zip_strerror(zip)) : failure;
        zip_discard(zip);
        throw WriteError("Cannot write the project (" + reason + ")");
    }
}

} // namespace

LazyPicture::LazyPicture(std::function<Raster()> decode) : decode_(std::move(decode)) {}
// A picture already in memory is returned as it is, with no decoding and no lock.
LazyPicture::LazyPicture(std::shared_ptr<const Raster> ready) : held_(std::move(ready)) {}

std::shared_ptr<const Raster> LazyPicture::get() const {
    if (held_) return held_;
    std::lock_guard<std::mutex> lock(mutex_);
    // The cache holds a weak pointer. A decoded picture is kept only while someone holds it, and
    // it is decoded again after all holders have let go.
    if (std::shared_ptr<const Raster> cached = cache_.lock()) return cached;
    // The decode runs under the lock, so threads asking at the same time get one decode and share
    // its result.
    auto picture = std::make_shared<const Raster>(decode_());
    cache_ = picture;
    return picture;
}

Project OpenProject(const std::filesystem::path& file) {
    std::error_code ec;
    // is_regular_file reports through ec, so a missing path or a folder becomes the same LoadError
    // instead of a filesystem exception.
    if (!std::filesystem::is_regular_file(file, ec)) throw LoadError(file.string() + ": not a project file");
    return ReadProject(std::make_shared<Archive>(file.string(), file));
}

Project OpenProjectBytes(std::vector<std::uint8_t> bytes, const std::string& name) {
    return ReadProject(std::make_shared<Archive>(name, std::move(bytes)));
}

void SaveProject(const std::filesystem::path& file, const Project& project) {
    // WriteZip builds the whole archive at the temporary path that SaveFileAtomically passes it.
    SaveFileAtomically(file, [&](const std::filesystem::path& temp) { WriteZip(temp, project); });
}

bool IsProjectFile(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // path.extension() keeps the leading dot. The text is lower-cased, so the comparison ignores
    // letter case.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext == kProjectExtension;
}

} // namespace kv
