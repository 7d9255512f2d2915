// Writing frames out as numbered still-image files: the file names, the writing of one
// frame, and a writer that encodes many frames on every core and still leaves exactly
// the files, bytes and writer parameters that writing them one after another would.
#pragma once
#include "export/export_settings.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace kv {

// "Image" + number (1-based) with three digits up to 999 and plainly from 1000 on, plus
// the format's extension: "Image007.png", "Image1000.png".
std::string AnimationExportFileName(int number, ExportFormat format);
// The strip's names: the file-name field's text + the plain number + the extension:
// "frame12.jpg".
std::string CapturedExportFileName(const std::string& field, int number, ExportFormat format);
// Whether `field` makes CapturedExportFileName a file name in the export folder, never a
// path out of it: it holds no "/" and is not "." or "..".
bool IsPlainNamePrefix(const std::string& field);


// Writes one frame: copies the format's fields of `settings` into `params` (the export
// writer's, which keeps them afterwards), then creates or replaces `file` with the
// format's writer. Throws WriteError "Cannot create file <file>" when it cannot.
void WriteExportFrame(const std::filesystem::path& file, ExportFormat format, const ExportSettings& settings,
                      PictureParams& params, const Raster& picture);

// The picture of one frame of a many-frame export: loaded already (on the calling
// thread), or a loader that a worker runs (it may throw; the error ends the export when
// that frame's turn comes). Neither: the frame has no picture and no file is written.
struct ExportPicture {
    std::shared_ptr<const Raster> loaded;
    std::function<Raster()> load;
};

struct ExportFramesHooks {
    // On the calling thread before frame i's picture is asked for (the GUI lets pending
    // window messages run here, once per frame).
    std::function<void(int)> beforeFrame;
    // On the calling thread once frame i's file is written (or skipped).
    std::function<void(int)> frameDone;
    // On the calling thread, repeatedly, while it waits for a worker.
    std::function<void()> whileWaiting;
};

struct ExportFramesJob {
    ExportFormat format = ExportFormat::Bmp;
    // The target of each frame, in order; the count of frames.
    std::vector<std::filesystem::path> files;
    // Asked on the calling thread, in order, once per frame.
    std::function<ExportPicture(int)> pictureAt;
    int threads = 0; // 0: one per core; never more than one per core
};

// Writes job.files[i] from pictureAt(i) for every i, encoding on worker threads while the
// calling thread creates the files strictly in order. Each file replaces the one of its
// name through a temporary file beside it, so a write that fails or is killed half way
// leaves the old file whole; temporary files that killed exports left in the target
// folders are removed first. `params` (already holding the
// settings) is what every frame is written with; afterwards it holds what writing the
// last frame left in it, as after a sequential export. The first frame whose file cannot
// be created or whose picture fails to load ends the export with its error: the files
// before it are written, none after it.
void ExportFrames(const ExportFramesJob& job, PictureParams& params, const ExportFramesHooks& hooks = {});

} // namespace kv
