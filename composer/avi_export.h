// AVI export without windows: the frames of the animation frame list or of a folder's
// pictures composed on a fixed canvas (picture at (0, 0) over the background, no offsets,
// no Stretch), encoded off the calling thread in order, and written to a temporary file
// that takes the target's name only when the export has finished.
#pragma once
#include "composer/composition.h"

#include "core/raster.h"
#include "core/rgb.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kv {

class Workspace;

constexpr int kMinAviDelay = 40;   // ms
constexpr int kMaxAviDelay = 1000; // ms

// What both AVI commands show for a delay outside 40...1000 ms.
QString AviDelayWarning();
bool AviDelayValid(int delayMs);
// The stream's rate: the integer part of 1000 / delay (scale 1).
int AviFramesPerSecond(int delayMs);

// The "Image size:" label's size text: "n bytes" below 1024, else "n div 1024 Kb".
QString FileSizeText(std::uint64_t bytes);

// Makes `canvas` width x height filled with `background` and draws `picture` (when there
// is one) at (0, 0) at its own size, clipped.
void ComposeAviFrame(const Raster* picture, int width, int height, Rgb background, Raster& canvas);

// The frames of one export; compose() may run on several threads at once.
class AviFrameSource {
public:
    virtual ~AviFrameSource() = default;
    virtual int count() const = 0;
    // Frame k of the clip (k = 0 is written first).
    virtual void compose(int k, Raster& canvas) const = 0;
    // False when frames must be composed one at a time on the thread that runs the export
    // (they read files that others, the window among them, may read at the same time).
    virtual bool concurrent() const { return true; }
};

// The animation frame list: entry k ("forward") or count - 1 - k ("backward"); an entry
// whose stored file is missing gives a frame of background only.
class ListAviFrames : public AviFrameSource {
public:
    ListAviFrames(const Workspace& workspace, std::vector<FrameEntry> entries, int width, int height, Rgb background,
                  bool backward);
    // The pictures from `frames`, which outlives this and may be read from several threads
    // at once (a frame store).
    ListAviFrames(const FrameSource& frames, std::vector<FrameEntry> entries, int width, int height, Rgb background,
                  bool backward);
    int count() const override { return int(entries_.size()); }
    void compose(int k, Raster& canvas) const override;
    bool concurrent() const override { return !files_; }

private:
    std::unique_ptr<WorkspaceFrames> files_; // when reading frame files
    const FrameSource& frames_;
    std::vector<FrameEntry> entries_;
    int width_, height_;
    Rgb background_;
    bool backward_;
};

// The pictures of a folder in the given order, loaded by extension. A file gone missing
// gives a frame of background only; a file the loader cannot read ends the export with
// the loader's error.
class FolderAviFrames : public AviFrameSource {
public:
    FolderAviFrames(std::vector<std::filesystem::path> files, int width, int height, Rgb background);
    int count() const override { return int(files_.size()); }
    void compose(int k, Raster& canvas) const override;

private:
    std::vector<std::filesystem::path> files_;
    int width_, height_;
    Rgb background_;
};

struct AviCompressorChoice {
    std::string id;  // an AviCompressor id
    int quality = 0; // for compressors that take one
};

// Run on the calling thread.
struct AviExportHooks {
    // Asked once the first frame is composed; nothing cancels the export silently.
    std::function<std::optional<AviCompressorChoice>()> chooseCompressor;
    // Frames written so far (0 .. count), now and then.
    std::function<void(int written)> progress;
    // Now and then while the encoder works (lets pending window messages run).
    std::function<void()> whileWaiting;
};

enum class AviExportResult { Written, Cancelled, NothingToWrite };

// Writes the clip to `target` at rate 1000 div delay. The file is created first (a
// failure raises "unable to create AVI file"), then frame 0 is composed and the
// compressor asked for. Errors of loading, composing and encoding end the export. A
// cancelled or failed export leaves no file behind and an earlier file of the name as
// it was. `threads` composes ahead on that many workers (0: one per core).
AviExportResult ExportAvi(const std::filesystem::path& target, const AviFrameSource& frames, int delayMs,
                          const AviExportHooks& hooks, int threads = 0);
// The same into `file` as it is (a temporary file whose renaming is the caller's): a
// cancelled export returns Cancelled with `file` half written.
AviExportResult WriteAviFile(const std::filesystem::path& file, const AviFrameSource& frames, int delayMs,
                             const AviExportHooks& hooks, int threads = 0);

} // namespace kv
