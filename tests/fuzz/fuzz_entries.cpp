// The fuzz entries: which reader each target drives, and how a rejection looks to it.
#include "tests/fuzz/fuzz_entries.h"

#include "composer/animation_import.h"
#include "composer/gif_import.h"
#include "formats/bmp/bmp_reader.h"
#include "core/errors.h"
#include "core/stream.h"
#include "core/workspace.h"
#include "formats/picture_loader.h"
#include "gif/gif_document.h"
#include "formats/bmp/frame_file.h"
#include "timeline/project_file.h"
#include "video/media_player.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

namespace kv::fuzz {

namespace {

namespace fs = std::filesystem;

// Picture targets and the file name whose extension picks their decoder.
const std::map<std::string, std::string>& PictureTargets() {
    // TargetForFile matches an extension against these file names, so each value's extension maps
    // back to its key; Targets() lists the keys in the map's sorted order.
    static const std::map<std::string, std::string> m = {
        {"bmp", "f.bmp"}, {"gif_still", "f.gif"}, {"png", "f.png"}, {"jpeg", "f.jpg"}, {"j2k", "f.j2k"},
        {"jp2", "f.jp2"}, {"tiff", "f.tif"},      {"pcx", "f.pcx"}, {"tga", "f.tga"},  {"ico", "f.ico"},
        {"cur", "f.cur"}, {"pnm", "f.ppm"},       {"wmf", "f.wmf"}, {"emf", "f.emf"}};
    return m;
}

// A private folder for the targets that need files, made once per process.
const fs::path& scratch() {
    // The lambda runs once per process. If mkdtemp fails, the throw leaves the static
    // uninitialized, so the next call tries again. mkdtemp rewrites the XXXXXX in place, which is
    // why the pattern goes through the string's writable data().
    static const fs::path dir = [] {
        std::string pattern = (fs::temp_directory_path() / "kelvora-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
        return fs::path(pattern);
    }();
    return dir;
}

fs::path WriteScratch(const char* name, const std::uint8_t* data, std::size_t size) {
    const fs::path p = scratch() / name;
    // trunc matters because one name is reused for every input in the process, and a shorter input
    // must not keep the previous input's tail.
    std::ofstream(p, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return p;
}

void ReadGifDocument(const std::uint8_t* data, std::size_t size) {
    GifDocument doc;
    MemoryStream s(std::vector<std::uint8_t>(data, data + size));
    try {
        // A load error only ends the loading; the frames already read are still decoded below.
        doc.loadFromStream(s);
    } catch (const GifError&) {
    }
    // Each frame has its own catch, so one bad frame does not stop the decoding of the rest.
    for (int i = 0; i < doc.count(); ++i) {
        try {
            doc[i].bitmap();
        } catch (const GifError&) {
        }
    }
}

// Import GIF (after its question whether the images are patches), or the import of an
// animated WebP or APNG (picked by content), of `data` saved as the file `name` in a
// scratch workspace.
void ImportFile(const char* name, const std::uint8_t* data, std::size_t size, bool gifOnly) {
    const fs::path file = WriteScratch(name, data, size);
    Workspace ws(scratch() / "kvltemp", BmpFrameFiles());
    // This is a runtime_error, not a reader error, so it escapes RunOne and fails the corpus test
    // instead of counting as a rejection.
    if (!ws.open()) throw std::runtime_error("cannot open the scratch workspace");
    std::vector<FrameEntry> list;
    CanvasParams params;
    std::int32_t next = 0;
    try {
        if (gifOnly) {
            GifStoresPatches(file); // the question Import GIF asks first, on the same bytes
            ImportGifFile(ws, file, list, params, next);
        } else {
            ImportAnimationFile(ws, file, list, params, next);
        }
    } catch (const KelvoraError&) {
    }
    // Reached after a reader rejection as well as after a clean import.
    ws.close();
}

void VideoOpen(const std::uint8_t* data, std::size_t size) {
    const fs::path file = WriteScratch("clip.avi", data, size);
    PlayerOptions options;
    options.sound = false;
    // Sound is off so opening a clip touches only the video path.
    auto backend = CreateMediaPlayer(options);
    try {
        backend->open(file);
        // Format and duration are asked for as a player would after opening, so a file that opens
        // but has broken headers still reaches those readers.
        backend->videoFormat();
        backend->duration();
    } catch (const BackendError&) {
    } catch (const KelvoraError&) {
    }
}

} // namespace

// A project file: its list and directory, then its first pictures, as opening and showing
// it would.
void OpenProjectFile(const std::uint8_t* data, std::size_t size) {
    try {
        const Project project = OpenProjectBytes(std::vector<std::uint8_t>(data, data + size));
        // Only the first four entries have their pictures decoded, and a failing picture moves on
        // to the next one. The outer catch covers a file whose list or directory does not parse.
        for (std::size_t i = 0; i < project.entries.size() && i < 4; ++i) {
            try {
                project.entries[i].picture->get();
            } catch (const LoadError&) {
            }
        }
    } catch (const LoadError&) {
    }
}

const std::vector<std::string>& Targets() {
    static const std::vector<std::string> t = [] {
        std::vector<std::string> v;
        for (const auto& [name, file] : PictureTargets()) v.push_back(name);
        // These names must match the branches of RunOne; a name missing there would throw
        // invalid_argument.
        for (const char* n : {"gif_document", "import_gif", "import_webp", "import_apng", "bmp_frame", "video_open", "project"})
            v.push_back(n);
        return v;
    }();
    return t;
}

void RunOne(const std::string& target, const std::uint8_t* data, std::size_t size) {
    // For example, "gif_still" finds "f.gif", and the loader picks its decoder from that extension
    // while reading the bytes from memory.
    if (auto it = PictureTargets().find(target); it != PictureTargets().end()) {
        PictureLoader io;
        Raster out;
        try {
            io.loadFromMemory(it->second, data, size, out);
        } catch (const LoadError&) {
        }
        return;
    }
    if (target == "gif_document") return ReadGifDocument(data, size);
    if (target == "import_gif") return ImportFile("import.gif", data, size, true);
    if (target == "import_webp") return ImportFile("import.webp", data, size, false);
    if (target == "import_apng") return ImportFile("import.apng", data, size, false);
    if (target == "video_open") return VideoOpen(data, size);
    if (target == "project") return OpenProjectFile(data, size);
    if (target == "bmp_frame") {
        try {
            DecodeBmp(data, size);
        } catch (const LoadError&) {
        }
        return;
    }
    // Unknown names are not rejections, so this escapes and the corpus test's EXPECT_NO_THROW
    // reports it.
    throw std::invalid_argument("no fuzz target " + target);
}

std::string TargetForFile(const std::string& fileName) {
    std::string ext = fs::path(fileName).extension().string();
    // Lowercasing lets "Crash.TIF" give ".tif", which matches "f.tif" and so returns "tiff".
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    // Checked before the map, so ".gif" goes to Import GIF and not to gif_still; the corpus test
    // adds the still and document targets itself.
    if (ext == ".gif") return "import_gif";
    if (ext == ".webp") return "import_webp";
    if (ext == ".apng") return "import_apng";
    for (const auto& [name, file] : PictureTargets())
        if (fs::path(file).extension() == ext) return name;
    // The map holds only one extension per target, so the other spellings are listed here; ".jpeg"
    // has no entry and returns "".
    if (ext == ".tiff") return "tiff";
    if (ext == ".pgm" || ext == ".pbm") return "pnm";
    if (ext == ".avi" || ext == ".mp4" || ext == ".mkv") return "video_open";
    if (ext == ".kelvora") return "project";
    // The empty name equals no target, so FilesFor gives such a file to no reader.
    return {};
}

} // namespace kv::fuzz
