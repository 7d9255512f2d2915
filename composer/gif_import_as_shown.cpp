// Import as shown, on the GIF reader and the screen renderer.
#include "composer/gif_import_as_shown.h"

#include "composer/gif_import.h"

#include "core/errors.h"
#include "core/limits.h"
#include "core/stream.h"
#include "core/workspace.h"
#include "gif/gif_animation.h"
#include "gif/gif_document.h"
#include "gif/gif_screen_renderer.h"

#include <algorithm>
#include <string>

namespace kv {

namespace {

// Every image with data becomes a whole screen in memory and on disk: refused before any
// of it is drawn when one screen is beyond a picture's limit, or all the frame files
// together beyond what one import may write.
void CheckAsShownBudget(GifDocument& doc, int width, int height) {
    const std::uint64_t screenBytes = std::uint64_t(rowStride(width, 24)) * std::uint64_t(height);
    if (screenBytes > kMaxPictureBytes)
        throw SizeError("The logical screen of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels is too large to import as shown (more than " +
                        std::to_string(kMaxPictureBytes >> 20) + " MB a frame)");
    std::uint64_t frames = 0;
    for (int i = 0; i < doc.count(); ++i)
        if (!doc[i].empty()) ++frames;
    if (frames * screenBytes > kMaxImportBytes)
        throw SizeError("Importing as shown would write " + std::to_string(frames) + " frames of " +
                        std::to_string(width) + " x " + std::to_string(height) + " pixels (" +
                        std::to_string((frames * screenBytes) >> 20) + " MB), more than the " +
                        std::to_string(kMaxImportBytes >> 20) + " MB one import may write");
}

} // namespace

void ImportGifFileAsShown(const Workspace& workspace, const std::filesystem::path& path, std::vector<FrameEntry>& list,
                          CanvasParams& params, std::int32_t& nextAnimationNumber,
                          const std::function<void()>& beforeFrame, std::vector<int>* delaysMs) {
    const std::unique_ptr<GifDocument> doc = NewAnimationDocument(); // its colour settings play no part in reading
    LoadGifToImport(*doc, path);
    // A screen of size 0 (some writers leave it so) is taken from the first image.
    int width = doc->screenWidth(), height = doc->screenHeight();
    for (int i = 0; i < doc->count() && (width == 0 || height == 0); ++i) {
        GifFrame& image = (*doc)[i];
        if (image.empty()) continue;
        if (width == 0) width = image.left() + image.width();
        if (height == 0) height = image.top() + image.height();
    }
    if (width == 0 || height == 0) return; // no image data anywhere: nothing to show
    CheckAsShownBudget(*doc, width, height);
    params.width = std::max(params.width, width);
    params.height = std::max(params.height, height);
    GifScreenRenderer renderer(width, height, params.background);
    for (int i = 0; i < doc->count(); ++i) {
        if (beforeFrame) beforeFrame();
        GifFrame& image = (*doc)[i];
        if (image.empty()) continue;
        const Raster& shown = renderer.draw(image);
        const int n = nextAnimationNumber;
        workspace.writeFrame(FrameKind::Animation, n, shown);
        list.push_back({n, 0, 0});
        if (delaysMs) delaysMs->push_back(GifImageDelayMs(image));
        ++nextAnimationNumber;
        // Once drawn the image is not needed again: memory stays at one document.
        std::vector<std::uint8_t>().swap(image.pixels);
        image.changed();
    }
}

} // namespace kv
