// The logical screen of a GIF as a viewer shows it, image after image: each image drawn at
// its place over what the images before left (transparent pixels keep it), then disposed
// of as its graphic control extension says before the next one is drawn.
#pragma once
#include "core/raster.h"
#include "core/rgb.h"

namespace kv {

class GifFrame;

class GifScreenRenderer {
public:
    // A screen of width x height (each at least 1), cleared to `clearColour`: what shows
    // where no image has drawn yet and where an image is disposed of to the background.
    GifScreenRenderer(int width, int height, Rgb clearColour);

    // Disposes of the image drawn before, draws `image` (clipped to the screen) and returns
    // the 24-bit screen as it is then shown; valid until the next call. An empty image
    // draws nothing. Rendering errors of the image propagate (GifError
    // "No global or local color table defined").
    const Raster& draw(GifFrame& image);
    const Raster& screen() const { return screen_; }

private:
    // What has to be undone before the next image is drawn.
    enum class Disposal { Keep, Background, Previous };
    Raster screen_;             // 24-bit, what is shown now
    Raster beforeLast_;         // the screen before the last image, kept for Disposal::Previous
    Rgb clear_;
    Disposal pending_ = Disposal::Keep;
    int lastLeft_ = 0, lastTop_ = 0, lastWidth_ = 0, lastHeight_ = 0; // the last image's place
};

} // namespace kv
