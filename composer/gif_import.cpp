// Import GIF's engine, on the GIF document model and its reader.
#include "composer/gif_import.h"

#include "core/worker_pool.h"
#include "core/stream.h"
#include "core/workspace.h"
#include "gif/gif_animation.h"
#include "gif/gif_block_scan.h"
#include "gif/gif_document.h"
#include "gif/gif_exception.h"
#include "gif/gif_extensions.h"

#include <algorithm>
#include <atomic>
#include <future>

namespace kv {

bool GifStoresPatches(const std::filesystem::path& path) {
    try {
        FileStream in(path, FileStream::OpenRead);
        int screenW = 0, screenH = 0;
        if (!ReadGifScreen(in, screenW, screenH)) return false;
        bool patches = false;
        GifBlockVisitor visit;
        visit.extension = [&](std::uint8_t label, const std::uint8_t* data, std::size_t size) {
            if (label != kGraphicControlLabel) return true;
            patches = size > 0 && (data[0] & 1); // a transparent colour
            return size > 0 && !patches;
        };
        visit.image = [&](const GifImageBlock& image) {
            patches = image.left != 0 || image.top != 0 || image.width != screenW || image.height != screenH;
            return !patches;
        };
        ScanGifBlocks(in, visit);
        return patches;
    } catch (const std::exception&) {
        return false; // no readable file: the import reports it
    }
}

int GifImageDelayMs(const GifFrame& image) {
    return image.graphicControlExtension ? int(image.graphicControlExtension->delay) * 10 : -1;
}

void LoadGifToImport(GifDocument& doc, const std::filesystem::path& path) {
    bool unknownBlock = false;
    GifWarning passOn = doc.onWarning;
    doc.onWarning = [&](const void* sender, GifSeverity severity, const std::string& message) {
        if (message == gifmsg::UnknownBlock) unknownBlock = true;
        if (passOn) passOn(sender, severity, message);
    };
    try {
        FileStream in(path, FileStream::OpenRead);
        doc.loadFromStream(in);
    } catch (...) {
        doc.onWarning = passOn;
        throw;
    }
    doc.onWarning = passOn;
    if (unknownBlock && doc.count() == 0) throw GifError(gifmsg::UnknownBlock);
}

void ImportGifFile(const Workspace& workspace, const std::filesystem::path& path, std::vector<FrameEntry>& list,
                   CanvasParams& params, std::int32_t& nextAnimationNumber, const std::function<void()>& beforeFrame,
                   std::vector<int>* delaysMs) {
    const std::unique_ptr<GifDocument> doc = NewAnimationDocument(); // its colour settings play no part in reading

    // Each image is rendered and written as a frame file on a worker while the reader decodes
    // the next ones; the files take the numbers they would in order, and the list learns of
    // them only once the whole file has been read. Once on disk an image's pixels are
    // dropped: memory stays near one document, not two, and is reused by the next images.
    struct Written {
        int left, top;                 // the image's place in the logical screen
        int number;                    // its frame file; -1: an empty image, nothing written
        int delayMs;                   // its graphic control extension's delay
        std::future<void> done;
    };
    std::vector<Written> written;
    std::atomic<bool> failed{false}; // a write failed: the ones after it are not started
    int number = nextAnimationNumber;
    {
        WorkerPool writer(1);
        doc->onImageLoaded = [&](int index) {
            GifFrame* image = &(*doc)[index];
            const int delayMs = GifImageDelayMs(*image);
            if (image->empty()) {
                written.push_back({image->left(), image->top(), -1, delayMs, {}});
                return;
            }
            // Rendered here, on the reading thread: the active colour map may be the first
            // image's, in the list the reader goes on growing, which no other thread may
            // read. The writer gets the finished bitmap and touches nothing else of the
            // document. Not empty, so there is a bitmap; the index pixels are not needed
            // again.
            const int n = number++;
            const Raster* bitmap = nullptr;
            try {
                bitmap = image->bitmap();
            } catch (...) { // ends the import at this frame, as a failed write does
                failed = true;
                written.push_back({image->left(), image->top(), n, delayMs,
                                   writer.submit([e = std::current_exception()] { std::rethrow_exception(e); })});
                return;
            }
            std::vector<std::uint8_t>().swap(image->pixels);
            written.push_back({image->left(), image->top(), n, delayMs, writer.submit([&workspace, &failed, image, bitmap, n] {
                                   if (failed) return;
                                   try {
                                       // The standard bitmap save: the frame keeps its own 8-bit
                                       // palette form.
                                       workspace.writeFrame(FrameKind::Animation, n, *bitmap);
                                   } catch (...) {
                                       failed = true;
                                       throw;
                                   }
                                   image->changed(); // drops the bitmap
                               })});
        };
        // Removes the frame files from written[first] on, which are not going into the list.
        auto removeFrom = [&](std::size_t first) {
            for (std::size_t i = first; i < written.size(); ++i)
                if (written[i].done.valid()) written[i].done.wait();
            for (std::size_t i = first; i < written.size(); ++i)
                if (written[i].number >= 0) workspace.deleteFrame(FrameKind::Animation, written[i].number);
        };
        try {
            LoadGifToImport(*doc, path);
        } catch (...) {
            removeFrom(0);
            throw;
        }
        params.width = std::max(params.width, doc->screenWidth());
        params.height = std::max(params.height, doc->screenHeight());
        // One frame: its own position in the screen is not used. Frame by frame: a frame that
        // cannot be rendered ends the import, the ones before stay.
        const bool single = doc->count() == 1;
        std::size_t i = 0;
        try {
            for (; i < written.size(); ++i) {
                Written& w = written[i];
                if (!single && beforeFrame) beforeFrame();
                if (w.number < 0) continue;
                w.done.get(); // rethrows what stopped this frame
                list.push_back({w.number, single ? 0 : w.left, single ? 0 : w.top});
                if (delaysMs) delaysMs->push_back(w.delayMs);
                nextAnimationNumber = w.number + 1;
            }
        } catch (...) {
            removeFrom(i);
            throw;
        }
    }
}

void ImportGifFileWithDelays(const Workspace& workspace, const std::filesystem::path& path, std::vector<FrameEntry>& list,
                             CanvasParams& params, std::int32_t& nextAnimationNumber,
                             const std::function<void()>& beforeFrame, std::vector<int>& delaysMs) {
    // An image without a graphic control extension shows for no time of its own; the
    // delays read before an error are handed on too.
    struct NoneAsZero {
        std::vector<int>& delays;
        ~NoneAsZero() {
            for (int& d : delays) d = std::max(d, 0);
        }
    } noneAsZero{delaysMs};
    ImportGifFile(workspace, path, list, params, nextAnimationNumber, beforeFrame, &delaysMs);
}

} // namespace kv
