// Projects: work kept in one ".kelvora" file to be continued later. The file is a zip
// holding every frame as a PNG and "project.json", the entries (frame file, delay,
// offsets), the canvas and the transitions. Opening reads the list and the zip's
// directory only; each picture is decoded when it is first used.
#pragma once
#include "core/raster.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kv {

inline constexpr const char* kProjectExtension = ".kelvora";
inline constexpr const char* kProjectListName = "project.json";

// A picture decoded the first time it is asked for. While someone holds the decoded
// picture it is handed out again; once nobody does it is decoded anew, so a long project
// never sits in memory whole. Safe to share between threads.
class LazyPicture {
public:
    explicit LazyPicture(std::function<Raster()> decode);
    explicit LazyPicture(std::shared_ptr<const Raster> ready); // kept for good
    // The picture; raises what the decoder raises (LoadError naming the project and member).
    std::shared_ptr<const Raster> get() const;

private:
    std::function<Raster()> decode_;
    std::shared_ptr<const Raster> held_;      // a picture made in memory, kept
    mutable std::mutex mutex_;
    mutable std::weak_ptr<const Raster> cache_; // the last decoded picture while in use
};

struct ProjectEntry {
    std::shared_ptr<LazyPicture> picture; // entries showing the same picture may share one
    int delayMs = 500;
    int offX = 0, offY = 0;
};

struct ProjectCanvas {
    int width = 0, height = 0; // 0 .. 10000
    Rgb background = kWhite;
    bool stretch = false;
};

// The nine steps of an effect made between two entries: entries after + 1 .. after + 9
// are its steps (kept as frames; this records where they came from).
struct ProjectTransition {
    int after = 0;
    std::string effect;
};

struct Project {
    std::vector<ProjectEntry> entries;
    ProjectCanvas canvas;
    std::vector<ProjectTransition> transitions;
};

// Opens a project file. A damaged or hostile file (not a zip, a list that is no project
// list, a member path leaving the project or naming a link, sizes past core/limits.h)
// raises LoadError naming the file and the reason, and nothing is made. Pictures are
// decoded later, by LazyPicture::get, under the same checks.
Project OpenProject(const std::filesystem::path& file);
// The same for a project file held in memory; `name` is what the errors call it.
Project OpenProjectBytes(std::vector<std::uint8_t> bytes, const std::string& name = "project");

// Writes the project to `file` through a temporary file beside it, renamed over `file`
// when complete; on failure `file` is as it was. Every picture is read once (entries
// sharing a LazyPicture share a PNG).
void SaveProject(const std::filesystem::path& file, const Project& project);

// Whether a path names a project file (by its extension, any case).
bool IsProjectFile(const std::filesystem::path& path);

} // namespace kv
