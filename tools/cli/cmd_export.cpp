// kelvora-cli export --format FMT [OPTIONS] [--name PREFIX] -o DIR PICTURE...: writes
// pictures as numbered still images, named and encoded as the program's separate-image
// export names and encodes them, on every core.
#include "tools/cli/cli_common.h"
#include "tools/cli/commands.h"
#include "tools/cli/timeline_options.h"
#include "tools/cli/writer_options.h"

#include "core/errors.h"
#include "export/frame_export.h"
#include "formats/picture_formats.h"

#include <algorithm>
#include <iostream>
#include <map>
#include <malloc.h>

namespace kv::cli {

namespace {

// The TGA job name has its own option here: --name is the file-name prefix.
const char* const kTgaNameOption = "--tga-name";

std::string Usage() {
    return "usage: kelvora-cli export --format FMT [OPTIONS] [--name PREFIX] -o DIR PICTURE...\n"
           "  writes each PICTURE (loaded by its extension), in the order given, into the folder DIR\n"
           "  as the program's separate-image export does: Image001.ext, Image002.ext, ... (three\n"
           "  digits up to 999, then Image1000.ext ...), or with --name PREFIX as PREFIX1.ext,\n"
           "  PREFIX2.ext, ... (PREFIX is part of a file name: no \"/\"). DIR is created when missing.\n"
           "  Existing files of those names are replaced whole, each only once it is written; a\n"
           "  file that would replace a PICTURE given later (not read yet) stops the export first.\n"
           "  FMT: bmp jpg gif tif pcx png tga jp2 (also jpeg, tiff, jpeg2000).\n"
           "  --threads N   encoders running at once [0], at most one per core (0: one per core);\n"
           "                the files are the same.\n"
           "  OPTIONS are convert's for that format (unset ones take the dialog's defaults):\n" +
           WriterOptionsUsage(kTgaNameOption) + kProjectInputUsage;
}

ExportFormat ParseFormat(const std::string& text) {
    std::string t = text;
    std::transform(t.begin(), t.end(), t.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (t == "jpeg") return ExportFormat::Jpeg;
    if (t == "tiff") return ExportFormat::Tiff;
    if (t == "jpeg2000") return ExportFormat::Jpeg2000;
    for (int i = 0; i < kExportFormatCount; ++i) {
        std::string item = ExportFormatRowOf(ExportFormatAt(i)).gifPageItem;
        std::transform(item.begin(), item.end(), item.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (t == item) return ExportFormatAt(i);
    }
    throw UsageError("invalid --format \"" + text + "\" (expected bmp|jpg|gif|tif|pcx|png|tga|jp2)");
}

// Refuses the export when file k would replace the file that a picture given after the
// k-th one is read from: it would be gone, or the export's own output, by its turn.
// Files are compared as the entries they end at once links are followed, since a file
// is replaced by renaming over that entry.
void RefuseReplacingUnreadPictures(const std::vector<std::string>& pictures,
                                   const std::vector<std::filesystem::path>& files) {
    std::map<std::filesystem::path, std::size_t> lastRead; // entry -> last position reading it
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        std::error_code ec;
        const std::filesystem::path entry = std::filesystem::canonical(pictures[i], ec);
        if (!ec) lastRead[entry] = i;
    }
    for (std::size_t k = 0; k < files.size(); ++k) {
        std::error_code ec;
        const std::filesystem::path entry = std::filesystem::canonical(files[k], ec);
        if (ec) continue; // not there yet: it replaces nothing
        const auto read = lastRead.find(entry);
        if (read != lastRead.end() && read->second > k)
            throw WriteError(files[k].string() + " would replace picture " + std::to_string(read->second + 1) + " (" +
                             pictures[read->second] +
                             ") before it is read; nothing was written. Export into another folder, or give "
                             "the pictures in the order of the names they are written under");
    }
}

} // namespace

int CmdExport(int argc, char** argv) {
    const std::string usage = Usage();
    std::vector<std::string> valued = WriterValuedOptions();
    valued.insert(valued.end(), {"--format", "-o", "--threads", kTgaNameOption});
    return RunSubcommand("export", usage, argc, argv, valued, WriterFlagOptions(), [&](const Args& a) {
        if (!a.has("--format")) throw UsageError("--format FMT is required");
        if (!a.has("-o")) throw UsageError("-o DIR is required");
        if (a.positional.empty()) throw UsageError("no PICTURE given");
        if (a.value("-o").empty()) throw UsageError("-o \"\" names no folder (write -o . for the current one)");
        if (a.has("--name") && !IsPlainNamePrefix(a.value("--name")))
            throw UsageError("--name \"" + a.value("--name") + "\" is not part of a file name: it may not hold \"/\" or be \".\" or \"..\"");
        const ExportFormat format = ParseFormat(a.value("--format"));
        const OutputFormat writer = ExportFormatRowOf(format).writer;
        const int threads = a.has("--threads") ? ParseInt(a.value("--threads"), "--threads") : 0;
        if (threads < 0) throw UsageError("--threads must be 0 or more");

        // The writer options, under the names convert knows them by.
        Args writerArgs;
        for (const auto& [name, values] : a.options) {
            if (name == "--format" || name == "-o" || name == "--threads" || name == "--name") continue;
            const std::string as = name == kTgaNameOption ? "--name" : name;
            if (!TakesOption(writer, as))
                throw UsageError("option " + name + " does not apply to " + OutputFormatName(writer) + " files");
            writerArgs.options[as] = values;
        }
        for (const std::string& in : a.positional)
            if (PictureFormatOf(in) == PictureFormat::None && !IsProjectFile(in))
                throw UsageError(in + ": no picture decoder for \"" + PictureExtensionOf(in) + "\"");

        // What the dialog's OK would have stored, copied into a fresh writer record as the
        // program copies its settings into the export writer's.
        const ExportSettings settings = ParseWriterOptions(writer, writerArgs);
        PictureParams params;
        ApplyExportSettings(format, settings, params);

        const std::filesystem::path folder = a.value("-o");
        ExportFramesJob job;
        job.format = format;
        job.threads = threads;
        const std::vector<InputPicture> pictures = ExpandInputs(a.positional, [](const std::string& in) {
            std::optional<Raster> picture = LoadPictureFile(in);
            if (!picture) throw LoadError(in + ": the picture could not be read");
            return std::move(*picture);
        });
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            const int number = int(i) + 1;
            job.files.push_back(folder / (a.has("--name") ? CapturedExportFileName(a.value("--name"), number, format)
                                                          : AnimationExportFileName(number, format)));
        }
        RefuseReplacingUnreadPictures(a.positional, job.files);
        CreateOutputFolder(folder);
        job.pictureAt = [&](int i) { return ExportPicture{nullptr, pictures[std::size_t(i)].load}; };
        // Every frame allocates and frees the same few large buffers (file bytes, picture,
        // encoded bytes). Left to its defaults, malloc hands each back to the system and
        // the next frame pays for fresh zeroed pages; keeping them costs a few frames' memory.
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
        Progress progress("export", int(job.files.size()));
        ExportFramesHooks hooks;
        hooks.frameDone = [&](int i) { progress.step(i + 1); };
        ExportFrames(job, params, hooks);
        return int(kOk);
    });
}

} // namespace kv::cli
