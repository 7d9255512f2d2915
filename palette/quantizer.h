// The colour quantizer of the palette writers: NeuQuant for 128 colours and more, a
// variance-based box splitting below, and the identity grey palette for grey pictures.
#pragma once
#include "core/raster.h"
#include "core/rgb.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kv {

// The learning set-up NeuQuant derives from the picture size and the network size.
struct NeuQuantSetup {
    int sampleFactor = 1;   // 1 under 2000 pixels, else round((pixels - 2000) * 13 / 148000 + 2), 1..30
    int sampleStep = 0;     // in pixels: the first of 499, 491, 487, 503 not dividing 3 x pixels
    int initialRadius = 0;  // in neurons: netsize div 8
    int initialAlpha = 0;   // 1 << 10
    int alphaDecrement = 0; // 30 + (sampleFactor - 1) div 3
    int samplePixels = 0;   // 3 x pixels / (3 x sampleFactor)
};
NeuQuantSetup NeuQuantSetupFor(std::int64_t pixels, int netsize);

// One box of the box splitting, kept for tests: bounds in 5-bit levels, [lo, hi).
struct QuantBox {
    int lo[3] = {0, 0, 0}; // red, green, blue
    int hi[3] = {32, 32, 32};
    std::int64_t count = 0;
    double mean[3] = {0, 0, 0};
    double error = 0;
};

class ColorQuantizer {
public:
    // Builds a palette of at most `colours` entries (2..256) for a 24-bit picture (other
    // forms are read through their colours).
    ColorQuantizer(const Raster& picture, int colours);

    // Palette in the order the method produced it.
    const std::vector<Rgb>& palette() const { return palette_; }
    // Index of a colour in the palette.
    int index(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;

    enum class Method { NeuQuant, BoxSplit, GreyIdentity };
    Method method() const { return method_; }
    // The boxes of the box splitting, in palette order (empty for the other methods).
    const std::vector<QuantBox>& boxes() const { return boxes_; }

private:
    void buildNeuQuant(const std::vector<std::uint8_t>& bgr, int netsize);
    void buildBoxes(const Raster& picture, int colours);

    Method method_ = Method::BoxSplit;
    std::vector<Rgb> palette_;
    std::vector<QuantBox> boxes_;
    std::vector<std::uint16_t> cellToBox_; // 32768 5-bit cells (box splitting)
    // NeuQuant search structures: neurons sorted by green, with their original index.
    std::vector<std::int32_t> sorted_; // 4 ints per neuron: b, g, r, original index
    int netindex_[256] = {};
};

// The palette index of every pixel of `picture`, rows from the top, one byte each; the
// same as Index per pixel (other forms than 24 bits are read through their colours).
std::vector<std::uint8_t> MapToIndices(const ColorQuantizer& quantizer, const Raster& picture);

// A palette picture of `picture` reduced to `colours` entries through the quantizer, with
// Indexed4 for 16 colours or fewer and Indexed8 above.
Raster QuantizeToPalette(const Raster& picture, int colours);

} // namespace kv
