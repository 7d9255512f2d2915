// The engines' error texts the user meets, for the translators, and their translation
// where they are shown.
#include "shell/error_text.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <vector>

namespace kv {

namespace {

// Must equal the context literal in every QT_TRANSLATE_NOOP below, or no translation is found at
// run time.
constexpr const char* kContext = "EngineErrors";

// Every text an engine raises that ends in an error box. %1, %2 stand for a file name, a
// number or a further message; the English texts are the engines' own, word for word.
const char* const kTexts[] = {
    // Reading and writing GIF files, and their LZW data.
    QT_TRANSLATE_NOOP("EngineErrors", "Invalid GIF signature"),
    QT_TRANSLATE_NOOP("EngineErrors", "Unknown extension type"),
    QT_TRANSLATE_NOOP("EngineErrors", "Invalid extension introducer"),
    QT_TRANSLATE_NOOP("EngineErrors", "Internal error: Extension Instance does not match Extension Label"),
    QT_TRANSLATE_NOOP("EngineErrors", "Unsupported Application Extension block size"),
    QT_TRANSLATE_NOOP("EngineErrors", "No global or local color table defined"),
    QT_TRANSLATE_NOOP("EngineErrors", "Unknown GIF block type"),
    QT_TRANSLATE_NOOP("EngineErrors", "Invalid Image trailer"),
    QT_TRANSLATE_NOOP("EngineErrors", "Image exceeds Logical Screen size"),
    QT_TRANSLATE_NOOP("EngineErrors", "Unsupported GIF version"),
    QT_TRANSLATE_NOOP("EngineErrors", "Object type not supported for operation"),
    QT_TRANSLATE_NOOP("EngineErrors", "Color table overflow"),
    QT_TRANSLATE_NOOP("EngineErrors", "Image width too small for contained frames"),
    QT_TRANSLATE_NOOP("EngineErrors", "Image height too small for contained frames"),
    QT_TRANSLATE_NOOP("EngineErrors", "Invalid color index"),
    QT_TRANSLATE_NOOP("EngineErrors", "Image is larger than its data could fill"),
    QT_TRANSLATE_NOOP("EngineErrors", "Too many images in the GIF file"),
    QT_TRANSLATE_NOOP("EngineErrors", "Too many images in the GIF file (more than %1)"),
    QT_TRANSLATE_NOOP("EngineErrors", "GIF images together exceed the memory limit"),
    QT_TRANSLATE_NOOP("EngineErrors", "Unsupported PixelFormat"),
    QT_TRANSLATE_NOOP("EngineErrors", "Color not in color table"),
    QT_TRANSLATE_NOOP("EngineErrors", "Circular decoder table entry"),
    QT_TRANSLATE_NOOP("EngineErrors", "Premature end of data"),
    QT_TRANSLATE_NOOP("EngineErrors", "Decoder bit buffer under-run"),
    QT_TRANSLATE_NOOP("EngineErrors", "Invalid GIF data"),
    QT_TRANSLATE_NOOP("EngineErrors", "Invalid image dimensions"),
    QT_TRANSLATE_NOOP("EngineErrors", "Colour reduction failed"),
    // Files in and out.
    QT_TRANSLATE_NOOP("EngineErrors", "Cannot open file %1"),
    QT_TRANSLATE_NOOP("EngineErrors", "Cannot read file %1"),
    QT_TRANSLATE_NOOP("EngineErrors", "Cannot create file %1"),
    QT_TRANSLATE_NOOP("EngineErrors", "Cannot create %1"),
    QT_TRANSLATE_NOOP("EngineErrors", "Cannot write %1"),
    QT_TRANSLATE_NOOP("EngineErrors", "Error writing \"%1\". %2"),
    QT_TRANSLATE_NOOP("EngineErrors", "File \"%1\" is too large"),
    QT_TRANSLATE_NOOP("EngineErrors", "Stream read error"),
    QT_TRANSLATE_NOOP("EngineErrors", "Clipboard does not contain graphic objects"),
    QT_TRANSLATE_NOOP("EngineErrors", "Invalid BMP file: image too large"),
    QT_TRANSLATE_NOOP("EngineErrors", "Invalid BMP file: %1"),
    QT_TRANSLATE_NOOP("EngineErrors", "Invalid %1 file: image too large"),
    QT_TRANSLATE_NOOP("EngineErrors", "Invalid %1 file: %2"),
    QT_TRANSLATE_NOOP("EngineErrors", "Invalid TIFF file: fax rows too wide"),
    QT_TRANSLATE_NOOP("EngineErrors", "Invalid metafile file: drawing too large"),
    QT_TRANSLATE_NOOP("EngineErrors", "Invalid image size"),
    QT_TRANSLATE_NOOP("EngineErrors", "Image width %1 is out of range"),
    QT_TRANSLATE_NOOP("EngineErrors", "Image height %1 is out of range"),
    QT_TRANSLATE_NOOP("EngineErrors", "Image too large (%1 x %2 bytes)"),
    QT_TRANSLATE_NOOP("EngineErrors", "%1: not a picture file that can be loaded"),
    QT_TRANSLATE_NOOP("EngineErrors", "%1 is no GIF, WebP or PNG file"),
    QT_TRANSLATE_NOOP("EngineErrors", "%1: not a project file"),
    QT_TRANSLATE_NOOP("EngineErrors", "Cannot write the project (%1)"),
    QT_TRANSLATE_NOOP("EngineErrors", "The frame file gf%1 is missing"),
    QT_TRANSLATE_NOOP("EngineErrors", "None of the animation's frame files could be read"),
    QT_TRANSLATE_NOOP("EngineErrors", "Frames of an animation must have one size"),
    QT_TRANSLATE_NOOP("EngineErrors", "List index out of bounds (%1)"),
    QT_TRANSLATE_NOOP("EngineErrors", "Invalid resampling filter"),
    QT_TRANSLATE_NOOP("EngineErrors", "Cannot create a temporary folder for the estimate"),
    QT_TRANSLATE_NOOP("EngineErrors", "Cannot write the preview as %1"),
    // Writers of the export formats and of AVI.
    QT_TRANSLATE_NOOP("EngineErrors", "Error on creating PNG"),
    QT_TRANSLATE_NOOP("EngineErrors", "JPEG error: %1"),
    QT_TRANSLATE_NOOP("EngineErrors", "JPEG 2000 error: cannot create the encoder"),
    QT_TRANSLATE_NOOP("EngineErrors", "JPEG 2000 error: cannot create the image"),
    QT_TRANSLATE_NOOP("EngineErrors", "JPEG 2000 error: cannot create the stream"),
    QT_TRANSLATE_NOOP("EngineErrors", "JPEG 2000 error: encoding failed"),
    QT_TRANSLATE_NOOP("EngineErrors", "JPEG 2000 error: the encoder refused the settings"),
    QT_TRANSLATE_NOOP("EngineErrors", "unable to create AVI file"),
    QT_TRANSLATE_NOOP("EngineErrors", "Cannot write AVI file: no frame rate"),
    QT_TRANSLATE_NOOP("EngineErrors", "Cannot write AVI file: no stream"),
    QT_TRANSLATE_NOOP("EngineErrors", "Cannot write AVI file: the stream exists already"),
    QT_TRANSLATE_NOOP("EngineErrors", "The compressor \"%1\" is not available"),
    QT_TRANSLATE_NOOP("EngineErrors", "the encoder %1 is not available"),
    QT_TRANSLATE_NOOP("EngineErrors", "APNG: cannot compress a frame"),
    QT_TRANSLATE_NOOP("EngineErrors", "APNG: no frames to write"),
    QT_TRANSLATE_NOOP("EngineErrors", "APNG: out of memory"),
    QT_TRANSLATE_NOOP("EngineErrors", "WebP: cannot create the animation encoder"),
    QT_TRANSLATE_NOOP("EngineErrors", "WebP: frames are at most 16383x16383"),
    QT_TRANSLATE_NOOP("EngineErrors", "WebP: invalid settings"),
    QT_TRANSLATE_NOOP("EngineErrors", "WebP: libwebp version mismatch"),
    QT_TRANSLATE_NOOP("EngineErrors", "WebP: no frames to write"),
    QT_TRANSLATE_NOOP("EngineErrors", "no frames to write"),
    QT_TRANSLATE_NOOP("EngineErrors", "out of memory"),
    QT_TRANSLATE_NOOP("EngineErrors", "the frames differ in size"),
    QT_TRANSLATE_NOOP("EngineErrors", "cannot convert the frames"),
    // Recording the screen.
    QT_TRANSLATE_NOOP("EngineErrors", "Another program holds the mouse pointer: the window cannot be picked"),
    QT_TRANSLATE_NOOP("EngineErrors", "Cannot open the X display: is DISPLAY set and the X server running?"),
    QT_TRANSLATE_NOOP("EngineErrors", "No D-Bus session bus: the screen cannot be recorded through the desktop portal"),
    QT_TRANSLATE_NOOP("EngineErrors", "No ScreenCast portal: install xdg-desktop-portal with the backend of your "
                                      "desktop: -gnome, -kde or -wlr, then log in again"),
    QT_TRANSLATE_NOOP("EngineErrors", "PipeWire could not be started"),
    QT_TRANSLATE_NOOP("EngineErrors", "Screen recording was refused"),
    QT_TRANSLATE_NOOP("EngineErrors", "The ScreenCast portal did not answer"),
    QT_TRANSLATE_NOOP("EngineErrors", "The ScreenCast portal failed: %1"),
    QT_TRANSLATE_NOOP("EngineErrors", "The ScreenCast portal gave no PipeWire connection"),
    QT_TRANSLATE_NOOP("EngineErrors", "The ScreenCast portal made no session"),
    QT_TRANSLATE_NOOP("EngineErrors", "The ScreenCast portal started no stream"),
    QT_TRANSLATE_NOOP("EngineErrors", "The X server stopped giving the screen's picture"),
    QT_TRANSLATE_NOOP("EngineErrors", "The region to record lies outside the screen"),
    QT_TRANSLATE_NOOP("EngineErrors", "The screen's PipeWire stream could not be opened"),
    QT_TRANSLATE_NOOP("EngineErrors", "The screen's PipeWire stream delivered no frames"),
    QT_TRANSLATE_NOOP("EngineErrors", "The screen's PipeWire stream failed: %1"),
    QT_TRANSLATE_NOOP("EngineErrors", "The window to record does not exist"),
    QT_TRANSLATE_NOOP("EngineErrors", "This X screen's colour depth cannot be recorded (24-bit colour is needed)"),
    // A message with the file or archive member it came from in front: "name: message".
    QT_TRANSLATE_NOOP("EngineErrors", "%1: %2"),
};

// A matcher for one text that contains %n markers, used to recognise an engine message once its
// arguments have been filled in.
struct Pattern {
    const char* source;
    QRegularExpression match; // the whole text; a capture per %n, in order of n
    std::vector<int> order;   // which %n each capture is
};

// Built once, on first use, as a function-local static. Each text containing markers becomes an
// anchored regular expression. The literal pieces are escaped, and each %n becomes a lazy capture.
// For example, "Error writing \"%1\". %2" yields two captures, with order {1, 2}.
const std::vector<Pattern>& Patterns() {
    static const std::vector<Pattern> patterns = [] {
        std::vector<Pattern> out;
        // Only single-digit markers %1 to %9 are recognised.
        static const QRegularExpression marker(QStringLiteral("%([1-9])"));
        for (const char* text : kTexts) {
            const QString source = QString::fromUtf8(text);
            // Texts without a marker are matched exactly by IsFixed instead.
            if (!source.contains(marker)) continue;
            Pattern p{text, {}, {}};
            QString regex = QStringLiteral("^");
            qsizetype at = 0;
            for (auto it = marker.globalMatch(source); it.hasNext();) {
                const QRegularExpressionMatch m = it.next();
                regex += QRegularExpression::escape(source.mid(at, m.capturedStart() - at));
                // Lazy captures end at the first place where the rest can still match. For "%1:
                // %2" with "a.gif: Cannot open file b: c", the first capture is "a.gif" and the
                // second is "Cannot open file b: c", because the trailing $ forces the last
                // capture to run to the end.
                regex += QStringLiteral("(.*?)");
                p.order.push_back(m.captured(1).toInt());
                at = m.capturedEnd();
            }
            regex += QRegularExpression::escape(source.mid(at)) + QStringLiteral("$");
            // DotMatchesEverything lets a capture span line breaks, so multi-line arguments still
            // match.
            p.match = QRegularExpression(regex, QRegularExpression::DotMatchesEverythingOption);
            out.push_back(std::move(p));
        }
        return out;
    }();
    return patterns;
}

// A linear, exact comparison against every text in kTexts.
bool IsFixed(const QString& text) {
    for (const char* t : kTexts)
        if (text == QString::fromUtf8(t)) return true;
    return false;
}

// `text` translated; depth limits how far a message inside a message is followed.
QString Translate(const QString& text, int depth) {
    // The UTF-8 copy is kept alive in a named variable because translate() takes a pointer into
    // it.
    const QByteArray utf8 = text.toUtf8();
    // Fixed texts are translated at any depth, because this check comes before the depth limit.
    if (IsFixed(text)) return QCoreApplication::translate(kContext, utf8.constData());
    // Nesting is followed to depth 2. A capture reached at depth 3 is returned unchanged unless it
    // is itself a fixed text.
    if (depth > 2) return text;
    // Patterns are tried in kTexts order and the first match wins, so the more specific texts come
    // earlier. For example, "Invalid BMP file: x" matches "Invalid BMP file: %1" before "Invalid
    // %1 file: %2" or the catch-all "%1: %2".
    for (const Pattern& p : Patterns()) {
        const QRegularExpressionMatch m = p.match.match(text);
        if (!m.hasMatch()) continue;
        // The parts that are messages of their own are translated too; names stay as they are.
        QString args[2];
        // Only %1 and %2 are filled. Each capture is itself passed through Translate, so a nested
        // engine message is translated, while a file name matches nothing and comes back as it
        // was.
        for (std::size_t i = 0; i < p.order.size(); ++i)
            if (p.order[i] >= 1 && p.order[i] <= 2) args[p.order[i] - 1] = Translate(m.captured(int(i) + 1), depth + 1);
        // The pattern's own source text is translated, and the arguments are then put back in.
        const QString out = QCoreApplication::translate(kContext, p.source);
        // QString::arg substitutes by marker number, not by position, so a translation may reorder
        // %1 and %2. args is indexed by marker number for the same reason.
        return p.order.size() == 1 ? out.arg(args[0]) : out.arg(args[0], args[1]);
    }
    // An unrecognised text is shown as the engine gave it.
    return text;
}

} // namespace

QString UserErrorText(const char* what) { return Translate(QString::fromUtf8(what), 0); }

// Tells whether a text is one of the engine texts, exactly or through a pattern, without
// translating it. Since the "%1: %2" pattern accepts any text containing ": ", every such text
// counts as known.
bool KnownErrorText(const QString& text) {
    if (IsFixed(text)) return true;
    for (const Pattern& p : Patterns())
        if (p.match.match(text).hasMatch()) return true;
    return false;
}

} // namespace kv
