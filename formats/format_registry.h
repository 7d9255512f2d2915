// The picture formats, declared once: one row per format with its extensions, its reader
// and writer, its dialog labels and its writer's typed options (range and default). The
// loader, the writers, the open-dialog filters, the export list, the save-parameters
// dialog and the command line with its help all read this table.
#pragma once
#include "formats/format_options.h"
#include "formats/picture_formats.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kv {

enum class OutputFormat { None, Bmp, Jpeg, Gif, Tiff, Pcx, Png, Tga, Jp2, J2k };

// Positions in both separate-image export lists; it also selects the dialog page shown.
enum class ExportFormat { Bmp, Jpeg, Gif, Tiff, Pcx, Png, Tga, Jpeg2000 };
constexpr int kExportFormatCount = 8;

enum class OptionKind {
    Integer, // a number within min..max
    Real,    // a decimal number within min..max
    Choice,  // one of `choices`, by its position
    Flag,    // on when given
    Colour,  // RRGGBB
    Text,
};

// One item of a choice list: its command-line name, the dialog's item text, and for a
// colour list the layout it writes with.
struct OptionChoice {
    const char* name;
    const char* label;
    SampleLayout layout{};
};

// A value of one option as the command line or the dialog hands it over.
struct OptionValue {
    int integer = 0; // Integer, or the Choice position
    double real = 0;
    bool flag = false;
    BgrTriple colour;
    bool hasColour = false; // a Colour option whose default is "none"
    std::string text;
};

struct FormatOption {
    FormatOption(const char* name, OptionKind kind, const char* label, std::vector<OptionChoice> choices = {},
                 double min = 0, double max = 0, const char* note = nullptr)
        : name(name), kind(kind), label(label), choices(std::move(choices)), min(min), max(max), note(note) {}

    const char* name;  // command-line name without "--"
    OptionKind kind;
    const char* label; // the dialog's caption or check-box text
    std::vector<OptionChoice> choices;
    double min, max;
    const char* note; // a remark for the help, or nothing
    // Reads and sets the option in a WriterOptions; get(WriterOptions{}) is its default.
    std::function<OptionValue(const WriterOptions&)> get;
    std::function<void(WriterOptions&, const OptionValue&)> set;

    // "0..100", "rgb|gray|ycbcr", "RRGGBB", "TEXT"; empty for a flag.
    std::string range() const;
    // The default as the command line writes it: "50", "ycck", "000000"; empty for none.
    std::string defaultText() const;
};

struct FormatInfo {
    const char* name; // "JPEG": in messages, filters and the formats list
    std::vector<const char*> extensions;      // read, lower case with the ".", lookup order
    std::vector<const char*> writeExtensions; // those that choose the writer
    PictureFormat reader;
    OutputFormat writer;
    // Separate-image export: list position (-1 when not offered), the "GIF manager"
    // list's item, the strip list's item, and the save-parameters dialog page.
    int exportPosition = -1;
    const char* exportItem = nullptr;
    const char* stripItem = nullptr;
    const char* pageTitle = nullptr;
    std::vector<FormatOption> options;

    bool reads() const { return reader != PictureFormat::None; }
    bool writes() const { return writer != OutputFormat::None; }
    const FormatOption& option(const std::string& name) const; // throws KelvoraError when absent
};

// Every format, readers in the loader's lookup order.
const std::vector<FormatInfo>& PictureFormats();
// The row of a writer, of an export list position; KelvoraError for None or an unknown one.
const FormatInfo& FormatOf(OutputFormat writer);
const FormatInfo& FormatOf(ExportFormat format);

// The colour lists of the dialog pages (and of the command line's --colors).
const std::vector<OptionChoice>& BmpColourChoices();
const std::vector<OptionChoice>& GifColourChoices();
const std::vector<OptionChoice>& TiffColourChoices();
const std::vector<OptionChoice>& PcxColourChoices();
const std::vector<OptionChoice>& PngTgaColourChoices();
const std::vector<OptionChoice>& J2kColourSpaceChoices();

// ApplyOptions of the writer's own member of `options`; nothing for None.
void ApplyWriterOptions(OutputFormat writer, const WriterOptions& options, PictureParams& params);

// Open-dialog filters over every readable format: "All graphics|<every pattern>|" then
// one entry per format, labelled by its extensions ("JPG, JPEG, JPE") or by its name
// ("JPEG files (*.jpg;*.jpeg;*.jpe)"), and "All files|*" when asked for.
enum class FilterLabels { Extensions, Names };
std::string OpenPictureFilter(FilterLabels labels, bool allFiles);
// "*.jpg;*.jpeg;...": every readable extension.
std::string AllPicturesMask();

} // namespace kv
