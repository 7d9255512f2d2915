// The writer options kelvora-cli takes for each output format, all read from the format
// registry, shared by convert and export.
#include "tools/cli/writer_options.h"

#include "core/rgb.h"
#include "export/save_options.h"

#include <algorithm>

namespace kv::cli {

namespace {

// `v` arrives as the option's current value, so the other fields of the value stay as they were.
OptionValue ParseValue(const FormatOption& o, const Args& a, OptionValue v) {
    const std::string option = std::string("--") + o.name;
    const std::string text = a.value(option);
    switch (o.kind) {
    case OptionKind::Integer: {
        const int n = ParseInt(text, option);
        if (n < int(o.min) || n > int(o.max)) throw UsageError(option + " must be " + o.range());
        v.integer = n;
        break;
    }
    case OptionKind::Real: {
        std::size_t used = 0;
        double x = 0;
        try {
            x = std::stod(text, &used);
        } catch (const std::exception&) {
            used = 0; // no number at all, or one beyond double
        }
        // `used` 0 covers text that stod could not read; `used` short of the length refuses
        // trailing text such as "1.5x".
        if (used == 0 || used != text.size()) throw UsageError("invalid " + option + " \"" + text + "\"");
        // Written as a negated range test so that NaN, which compares false either way, is refused
        // too.
        if (!(x >= o.min && x <= o.max)) throw UsageError(option + " must be " + o.range());
        v.real = x;
        break;
    }
    case OptionKind::Choice: {
        std::string lower = text;
        // Matching ignores the case of the given text, and the value stored is the choice's
        // position in the list.
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        const auto it = std::find_if(o.choices.begin(), o.choices.end(), [&](const OptionChoice& c) { return lower == c.name; });
        if (it == o.choices.end()) throw UsageError("invalid " + option + " \"" + text + "\" (expected " + o.range() + ")");
        v.integer = int(it - o.choices.begin());
        break;
    }
    case OptionKind::Flag: v.flag = true; break;
    case OptionKind::Colour: {
        const unsigned c = ParseRgb(text);
        // ParseRgb gives one packed value, and the option stores it split into blue, green and
        // red.
        v.colour = {BlueOf(c), GreenOf(c), RedOf(c)};
        v.hasColour = true;
        break;
    }
    case OptionKind::Text: v.text = text; break;
    }
    return v;
}

// The option names of every writer, flags or those taking a value, each once.
void Collect(bool flags, std::vector<std::string>& out) {
    for (const auto& f : PictureFormats())
        for (const auto& o : f.options) {
            const std::string name = std::string("--") + o.name;
            // Each name is added only once, in the order first met over the formats, so options
            // shared by several writers show up once.
            if ((o.kind == OptionKind::Flag) == flags && std::find(out.begin(), out.end(), name) == out.end())
                out.push_back(name);
        }
}

// `text` broken between words into lines of at most `width`, each starting with `indent`.
std::string Wrapped(const std::string& text, const std::string& indent, std::size_t width) {
    std::string out, line = indent;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        // A word is moved to a new line only if the line already holds a word, so a word longer
        // than the width still gets a line of its own, unbroken.
        if (line.size() > indent.size() && line.size() + 1 + word.size() > width) {
            out += line + "\n";
            line = indent;
        }
        // Example with indent 9 and width 20: "(a long note)" gives one line ending "(a long" (16
        // chars), then "note)", since 16 + 1 + 5 exceeds 20.
        line += (line.size() > indent.size() ? " " : "") + word;
        start = end + 1;
    }
    return out + line + "\n";
}

} // namespace

bool TakesOption(OutputFormat format, const std::string& name) {
    // OutputFormat::None has no writer, so it takes no option.
    if (format == OutputFormat::None) return false;
    for (const auto& o : FormatOf(format).options)
        if (name == std::string("--") + o.name) return true;
    return false;
}

std::vector<std::string> WriterValuedOptions() {
    std::vector<std::string> out;
    Collect(false, out);
    return out;
}

std::vector<std::string> WriterFlagOptions() {
    std::vector<std::string> out;
    Collect(true, out);
    return out;
}

std::string OptionUsage(const FormatOption& o, const std::string& as) {
    std::string s = as.empty() ? std::string("--") + o.name : as;
    // A flag shows only its name; every other kind shows its range, and its default in brackets
    // when there is one.
    if (o.kind != OptionKind::Flag) s += " " + o.range();
    const std::string d = o.defaultText();
    if (!d.empty() && o.kind != OptionKind::Flag) s += " [" + d + "]";
    return s;
}

std::string WriterOptionsUsage(const std::string& tgaNameOption) {
    constexpr std::size_t kWidth = 100;
    const std::string indent(9, ' ');
    std::string usage;
    const auto& formats = PictureFormats();
    for (std::size_t i = 0; i < formats.size(); ++i) {
        const FormatInfo& f = formats[i];
        // A writer whose previous format also writes, with a different writer but the same option
        // names, was already named in the previous header.
        if (!f.writes()) continue;
        // A writer sharing its options with the previous one is named on the same line.
        if (i > 0 && formats[i - 1].writes() && formats[i - 1].writer != f.writer &&
            formats[i - 1].options.size() == f.options.size() &&
            std::equal(f.options.begin(), f.options.end(), formats[i - 1].options.begin(),
                       [](const FormatOption& a, const FormatOption& b) { return std::string(a.name) == b.name; }))
            continue;
        std::string header = f.name;
        if (i + 1 < formats.size() && formats[i + 1].writes() && formats[i + 1].options.size() == f.options.size() &&
            std::equal(f.options.begin(), f.options.end(), formats[i + 1].options.begin(),
                       [](const FormatOption& a, const FormatOption& b) { return std::string(a.name) == b.name; }))
            header += std::string(", ") + formats[i + 1].name;
        std::string line = "  " + header + ":";
        // Short headers are padded to the indent, so the options start in the same column as the
        // lines that wrap after them.
        if (line.size() < indent.size()) line.resize(indent.size(), ' ');
        else line += " ";
        bool first = true;
        std::string notes;
        for (const auto& o : f.options) {
            // Only TGA's "name" option is shown under the name the caller passes; every other
            // option keeps its own "--" name.
            const std::string as = f.writer == OutputFormat::Tga && std::string(o.name) == "name" ? tgaNameOption : "";
            const std::string item = OptionUsage(o, as);
            // A new line starts only after at least one item, so an item wider than 100 columns
            // still gets a line of its own.
            if (!first && line.size() + 2 + item.size() > kWidth) {
                usage += line + "\n";
                line = indent;
                first = true;
            }
            line += (first ? "" : "  ") + item;
            first = false;
            // The notes are collected and printed under all of the writer's option lines.
            if (o.note) notes += Wrapped(std::string("(") + o.note + ")", indent, kWidth);
        }
        usage += line + "\n" + notes;
    }
    return usage;
}

WriterOptions ParseWriterOptions(OutputFormat format, const Args& a) {
    WriterOptions w;
    if (format == OutputFormat::None) return w;
    for (const auto& o : FormatOf(format).options)
        if (a.has(std::string("--") + o.name)) o.set(w, ParseValue(o, a, o.get(w)));
    if (format == OutputFormat::Tiff) {
        // The dialog keeps colours and photometric consistent whichever the user changes.
        const bool photometric = a.has("--photometric"), colours = a.has("--colors");
        // Only one of the two given adjusts the other. Both given are kept as given, and neither
        // keeps the defaults.
        if (photometric && !colours)
            w.tiff.colors = TiffColorsAfterPhotometric(int(w.tiff.photometric), w.tiff.colors);
        else if (colours && !photometric)
            w.tiff.photometric = TiffPhotometric(TiffPhotometricAfterColors(w.tiff.colors, int(w.tiff.photometric)));
    }
    return w;
}

} // namespace kv::cli
