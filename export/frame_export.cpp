// The separate-image export's file names, its one-frame write, and the parallel writer
// that keeps the bytes and the order of a sequential export.
#include "export/frame_export.h"

#include "core/errors.h"
#include "core/file_ops.h"
#include "core/stream.h"
#include "core/worker_pool.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <future>
#include <set>
#include <unistd.h>

namespace kv {

std::string AnimationExportFileName(int number, ExportFormat format) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return std::string("Image") + digits + ExportFormatRowOf(format).extension;
}

std::string CapturedExportFileName(const std::string& field, int number, ExportFormat format) {
    return field + std::to_string(number) + ExportFormatRowOf(format).extension;
}

bool IsPlainNamePrefix(const std::string& field) {
    return field.find('/') == std::string::npos && field != "." && field != "..";
}

void WriteExportFrame(const std::filesystem::path& file, ExportFormat format, const ExportSettings& settings,
                      PictureParams& params, const Raster& picture) {
    ApplyExportSettings(format, settings, params);
    SavePictureFile(file, ExportFormatRowOf(format).writer, picture, params);
}

namespace {

// What a worker hands back for one frame.
struct EncodedFrame {
    bool hasPicture = false; // false: nothing to write under this number
    bool finished = false;   // the writer completed (false: it gave up)
    std::vector<std::uint8_t> bytes;
    PictureParams paramsAfter; // what the write left in the parameters (its palette)
};

// Encoders beyond the shared pool's threads (one per core) add no speed, only frames held
// in memory at once.
int ThreadsFor(int requested) {
    const int most = WorkerPool::shared().threads();
    return requested > 0 ? std::min(requested, most) : most;
}

// Replaces `file` through a temporary file beside it: a failure half way, or a kill,
// leaves the file that was there. Errors name `file`, never the temporary one.
void ReplaceFileWith(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    // A file made read-only is not replaced, as when files were written in place.
    if (::access(file.c_str(), F_OK) == 0 && ::access(file.c_str(), W_OK) != 0)
        throw WriteError("Cannot create file " + file.string());
    SaveFileAtomically(
        file,
        [&](const std::filesystem::path& temp) {
            try {
                FileStream out(temp, FileStream::Create);
                if (!bytes.empty()) out.write(bytes.data(), bytes.size());
                out.flush();
            } catch (const WriteError& e) {
                std::string text = e.what();
                const std::string name = temp.string();
                if (text.find(name) == std::string::npos) throw WriteError("Cannot create file " + file.string());
                for (std::size_t at; (at = text.find(name)) != std::string::npos;) text.replace(at, name.size(), file.string());
                throw WriteError(text);
            }
        },
        StaleSaves::Keep);
}

} // namespace

void ExportFrames(const ExportFramesJob& job, PictureParams& params, const ExportFramesHooks& hooks) {
    const int count = int(job.files.size());
    const int threads = ThreadsFor(job.threads);
    const OutputFormat writer = ExportFormatRowOf(job.format).writer;
    const PictureParams base = params;
    // What earlier exports killed half way left in the target folders goes first.
    std::set<std::filesystem::path> folders;
    for (const auto& file : job.files) folders.insert(file.parent_path());
    for (const auto& folder : folders) RemoveStaleSaves(folder);

    struct Pending {
        int index;
        std::future<EncodedFrame> result;
    };
    std::deque<Pending> pending;

    // Waits for the oldest frame and creates its file: the only place files are made, so
    // they appear in order and an error leaves exactly the files before it.
    auto finishOldest = [&] {
        Pending& p = pending.front();
        WorkerPool::wait(p.result, hooks.whileWaiting, std::chrono::milliseconds(20));
        EncodedFrame frame = p.result.get();
        const std::filesystem::path& file = job.files[std::size_t(p.index)];
        if (frame.hasPicture) {
            if (!frame.finished) throw WriteError("Cannot create file " + file.string());
            ReplaceFileWith(file, frame.bytes);
            params = std::move(frame.paramsAfter);
        }
        const int index = p.index;
        pending.pop_front();
        if (hooks.frameDone) hooks.frameDone(index);
    };

    try {
        for (int i = 0; i < count; ++i) {
            if (hooks.beforeFrame) hooks.beforeFrame(i);
            ExportPicture picture;
            try {
                picture = job.pictureAt(i);
            } catch (...) {
                // The frames before this one are written first, as they would have been.
                while (!pending.empty()) finishOldest();
                throw;
            }
            // At most `threads` frames are encoded at once, this one included.
            while (int(pending.size()) >= threads) finishOldest();
            pending.push_back({i, WorkerPool::shared().submit([picture = std::move(picture), &base, writer] {
                                   EncodedFrame out;
                                   std::shared_ptr<const Raster> source = picture.loaded;
                                   if (!source && picture.load) source = std::make_shared<const Raster>(picture.load());
                                   if (!source) return out;
                                   out.hasPicture = true;
                                   out.paramsAfter = base;
                                   MemoryStream encoded;
                                   out.finished = WritePicture(encoded, writer, *source, out.paramsAfter);
                                   out.bytes = std::move(encoded.data());
                                   return out;
                               })});
        }
        while (!pending.empty()) finishOldest();
    } catch (...) {
        // Jobs still queued or running finish before `base` goes (nothing is written).
        for (Pending& p : pending)
            if (p.result.valid()) WorkerPool::wait(p.result);
        pending.clear();
        throw;
    }
}

} // namespace kv
