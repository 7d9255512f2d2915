// kelvora-cli convert IN OUT [OPTIONS]: loads a picture by its extension and writes OUT
// with the writer its extension names, atomically, taking every option the
// save-parameters dialog offers for that format (its defaults where none is given).
#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"
#include "tools/cli/writer_options.h"

#include "core/errors.h"
#include "core/file_ops.h"
#include "formats/picture_loader.h"
#include "formats/picture_formats.h"
#include "formats/picture_writers.h"

#include <iostream>

namespace kv::cli {

namespace {

std::string Usage() {
    std::string u =
        "usage: kelvora-cli convert IN OUT [OPTIONS]\n"
        "  loads IN by its extension and writes OUT with the writer of OUT's extension:\n"
        "  .bmp .jpg/.jpeg .gif .tif/.tiff .pcx .png .tga .jp2 (JPEG 2000 file) .j2k (bare codestream).\n"
        "  Options are those of the save-parameters dialog for that format; an option another\n"
        "  format takes is refused. Unset options keep the dialog's defaults (shown in []);\n"
        "  a BMP without --colors keeps the depth the load recorded.\n" +
        WriterOptionsUsage("--name") + "  IN:";
    for (const auto& e : PictureExtensions()) u += std::string(" ") + e.Extension;
    return u + "\n";
}

} // namespace

int CmdConvert(int argc, char** argv) {
    const std::string usage = Usage();
    return RunSubcommand("convert", usage, argc, argv, WriterValuedOptions(), WriterFlagOptions(), [&](const Args& a) {
        if (a.positional.size() != 2) throw UsageError("expected IN and OUT");
        const std::filesystem::path in = a.positional[0], out = a.positional[1];
        std::error_code ec;
        if (std::filesystem::is_directory(out, ec)) throw WriteError("Cannot create file " + out.string());
        const OutputFormat format = OutputFormatOf(out);
        if (format == OutputFormat::None)
            throw UsageError("cannot write files of type \"" + PictureExtensionOf(out) + "\"");
        for (const auto& [name, values] : a.options)
            if (!TakesOption(format, name))
                throw UsageError("option " + name + " does not apply to " + OutputFormatName(format) + " files");
        if (PictureFormatOf(in) == PictureFormat::None)
            throw LoadError(in.string() + ": no picture decoder for \"" + PictureExtensionOf(in) + "\"");
        PictureLoader io;
        Raster b;
        if (!io.loadFromFile(in, b)) throw LoadError(in.string() + ": the picture could not be read");
        // Like the export, only the chosen format's fields are set; the rest stay as the
        // load left them (the resolution, for one, is carried over).
        PictureParams& params = io.params;
        const WriterOptions options = ParseWriterOptions(format, a);
        if (format == OutputFormat::Bmp) {
            // A BMP keeps the depth and compression the load recorded unless they are given.
            if (a.has("--colors")) {
                const SampleLayout layout = LayoutOf(options.bmp);
                params.bitsPerSample = layout.bitsPerSample;
                params.samplesPerPixel = layout.samplesPerPixel;
            }
            if (a.has("--compression")) params.bmpCompression = options.bmp.rle ? 1 : 0;
        } else {
            ApplyWriterOptions(format, options, params);
        }
        if (format == OutputFormat::Gif) params.samplesPerPixel = 1;
        SaveFileAtomically(out, [&](const std::filesystem::path& temp) {
            if (format == OutputFormat::Bmp && !a.has("--colors") && !a.has("--compression"))
                io.saveToBmpFile(temp, b);
            else
                SavePictureFile(temp, format, b, params);
        });
        return int(kOk);
    });
}

} // namespace kv::cli
