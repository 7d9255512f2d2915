// The separate-image export's file names, its one-frame write, and the parallel writer
// that keeps the bytes and the order of a sequential export.
#include "export/frame_export.h"

#include "core/errors.h"
#include "core/stream.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <future>
#include <thread>

namespace kv {

std::string AnimationExportFileName(int number, ExportFormat format) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    return std::string("Image") + digits + ExportFormatRowOf(format).extension;
}

std::string CapturedExportFileName(const std::string& field, int number, ExportFormat format) {
    return field + std::to_string(number) + ExportFormatRowOf(format).extension;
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

int ThreadsFor(int requested) {
    if (requested > 0) return requested;
    const unsigned cores = std::thread::hardware_concurrency();
    return cores > 0 ? int(cores) : 1;
}

void CreateFileWith(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::unique_ptr<FileStream> out;
    try {
        out = std::make_unique<FileStream>(file, FileStream::Create);
    } catch (const WriteError&) {
        throw WriteError("Cannot create file " + file.string());
    }
    if (!bytes.empty()) out->write(bytes.data(), bytes.size());
    out->flush();
}

} // namespace

void ExportFrames(const ExportFramesJob& job, PictureParams& params, const ExportFramesHooks& hooks) {
    const int count = int(job.files.size());
    const int threads = ThreadsFor(job.threads);
    const OutputFormat writer = ExportFormatRowOf(job.format).writer;
    const PictureParams base = params;

    struct Pending {
        int index;
        std::future<EncodedFrame> result;
    };
    std::deque<Pending> pending;

    // Waits for the oldest frame and creates its file: the only place files are made, so
    // they appear in order and an error leaves exactly the files before it.
    auto finishOldest = [&] {
        Pending& p = pending.front();
        if (hooks.whileWaiting)
            while (p.result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) hooks.whileWaiting();
        EncodedFrame frame = p.result.get();
        const std::filesystem::path& file = job.files[std::size_t(p.index)];
        if (frame.hasPicture) {
            if (!frame.finished) throw WriteError("Cannot create file " + file.string());
            CreateFileWith(file, frame.bytes);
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
            pending.push_back({i, std::async(std::launch::async, [picture = std::move(picture), &base, writer] {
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
            while (int(pending.size()) > threads) finishOldest();
        }
        while (!pending.empty()) finishOldest();
    } catch (...) {
        // Workers still running finish before their frames' futures go (nothing is written).
        pending.clear();
        throw;
    }
}

} // namespace kv
