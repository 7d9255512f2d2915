// PCX output: a 128-byte header, lines from the top (three planes red, green, blue for
// 24 bits), and the 256-colour palette after the rows for 8 bits.
#include "formats/pcx/pcx_writer.h"

#include "core/stream.h"
#include "palette/black_white.h"
#include "formats/picture_loader.h"
#include "palette/quantizer.h"

#include <algorithm>
#include <array>

namespace kv {

namespace {

constexpr std::uint8_t kManufacturer = 10;
constexpr std::uint8_t kPaletteMarker = 12;
constexpr std::uint8_t kCountFlag = 0xC0; // a byte at or above this is a repeat count
// The count byte keeps the run in its low six bits, so 0xC0 + 63 = 0xFF is the longest run.
constexpr int kMaxRun = 63;

// Low byte first; bits above the sixteenth are dropped.
void PutLe16(std::uint8_t* p, unsigned v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}

} // namespace

// One-bit samples always give depth 1; otherwise bits times samples rounds up to 4, 8 or 24, so 2
// bits by 1 sample gives 4 and 8 by 3 gives 24.
int PcxDepthFor(const PictureParams& params) {
    if (params.bitsPerSample == 1) return 1;
    const int d = params.bitsPerSample * params.samplesPerPixel;
    if (d <= 4) return 4;
    if (d <= 8) return 8;
    return 24;
}

// Repeated bytes, and any single byte at or above 0xC0, go out as a count byte plus a value; other
// bytes go out alone. For example, 5, 5, 5, 0xC8 becomes 0xC3, 5, 0xC1, 0xC8.
void EncodePcxLine(const std::uint8_t* line, int count, std::vector<std::uint8_t>& out) {
    // Room for the worst case (a count byte before every byte, and the pad), trimmed at the
    // end, so the loop stores through a pointer instead of growing the vector byte by byte.
    const std::size_t start = out.size();
    out.resize(start + 2 * std::size_t(count) + 1);
    std::uint8_t* o = out.data() + start;
    for (int i = 0; i < count;) {
        const std::uint8_t v = line[i];
        int run = 1;
        while (i + run < count && run < kMaxRun && line[i + run] == v) ++run;
        if (run > 1 || v >= kCountFlag) *o++ = std::uint8_t(kCountFlag + run);
        *o++ = v;
        i += run;
    }
    // An odd line gets a zero pad byte so that it decodes to the even bytes-per-line value in the
    // header.
    if (count & 1) *o++ = 0;
    out.resize(std::size_t(o - out.data()));
}

// Converts the picture to 1, 4, 8 or 24 bits, writes the header, then each row as one plane (three
// for 24 bits), and finally the palette for 8 bits. It returns false on abort after writing the
// rows already encoded.
bool WritePcx(Stream& s, const Raster& picture, const PictureParams& params, const WriteProgress& progress) {
    // The header stores width - 1 and height - 1 in 16-bit fields.
    CheckPictureFits("PCX", picture, 65536);
    const int depth = PcxDepthFor(params);
    const int w = picture.width(), h = picture.height();
    Raster converted;
    const Raster* source = &converted;
    std::vector<Rgb> palette;
    if (depth == 1) {
        converted = ConvertToBlackWhite(picture);
        palette = converted.palette();
    } else if (depth == 24) {
        source = &As24BitView(picture, converted);
    } else {
        // holder only has to live through the quantizer call.
        Raster holder;
        converted = QuantizeToPalette(As24BitView(picture, holder), depth == 4 ? 16 : 256);
        palette = converted.palette();
    }
    const Raster& image = *source;

    // Width 13 gives 2 bytes at depth 1, 7 at depth 4 and 13 at depth 8; the next line pads odd
    // counts to 8 and 14.
    int lineBytes = depth == 1 ? (w + 7) / 8 : depth == 4 ? (w + 1) / 2 : w;
    const int dataBytes = lineBytes;
    lineBytes += lineBytes & 1;
    const int planes = depth == 24 ? 3 : 1;
    const bool compressed = params.pcxCompression != 0;

    std::array<std::uint8_t, 128> header{};
    header[0] = kManufacturer;
    header[1] = std::uint8_t(params.pcxVersion);
    header[2] = compressed ? 1 : 0;
    // Bits per pixel per plane, so 24-bit output writes 8 here and 3 planes.
    header[3] = std::uint8_t(depth == 1 ? 1 : depth == 4 ? 4 : 8);
    // xMin and yMin stay zero, so the maxima are width - 1 and height - 1.
    PutLe16(&header[8], unsigned(w - 1));
    PutLe16(&header[10], unsigned(h - 1));
    PutLe16(&header[12], unsigned(params.dpiX) & 0xFFFF);
    PutLe16(&header[14], unsigned(params.dpiY) & 0xFFFF);
    // Only the 1-bit and 4-bit forms use the 16-entry header palette; 8 bits writes its palette
    // after the rows.
    if (depth <= 4)
        for (std::size_t i = 0; i < palette.size() && i < 16; ++i) {
            header[16 + 3 * i] = RedOf(palette[i]);
            header[17 + 3 * i] = GreenOf(palette[i]);
            header[18 + 3 * i] = BlueOf(palette[i]);
        }
    header[65] = std::uint8_t(planes);
    PutLe16(&header[66], unsigned(lineBytes));
    // 1 marks palette data; 24-bit output writes 0.
    PutLe16(&header[68], depth == 24 ? 0 : 1);
    s.write(header.data(), header.size());

    RowProgress rows(progress, h);
    std::vector<std::uint8_t> plane(std::size_t(lineBytes), 0);
    PendingRows out(s);
    for (int y = 0; y < h; ++y) {
        if (rows.aborted()) return out.write(), false;
        const std::uint8_t* row = image.scanLine(y);
        for (int p = 0; p < planes; ++p) {
            if (depth == 24) {
                // Plane 0 takes byte 2 (red), plane 1 byte 1 (green) and plane 2 byte 0 (blue),
                // matching the red, green, blue plane order.
                const std::uint8_t* from = row + (2 - p); // rows hold blue, green, red
                std::uint8_t* to = plane.data();
                for (int x = 0; x < w; ++x, from += 3) to[x] = *from;
            } else {
                // The palette forms of the raster already pack pixels as PCX does.
                std::copy(row, row + dataBytes, plane.begin());
                // With an odd width the last byte's low nibble lies outside the picture, so it is
                // cleared.
                if (depth == 4 && (w & 1)) plane[std::size_t(dataBytes - 1)] &= 0xF0;
            }
            if (compressed) {
                // Only the data bytes are encoded; the encoder adds the pad byte itself.
                EncodePcxLine(plane.data(), dataBytes, out.bytes());
            } else {
                std::fill(plane.begin() + dataBytes, plane.end(), 0);
                out.bytes().insert(out.bytes().end(), plane.begin(), plane.end());
            }
        }
        out.writeIfFull();
        if (!rows.next()) return out.write(), false;
    }
    out.write();
    // The marker byte and 256 RGB triples follow the rows; entries the palette lacks stay zero, so
    // the tail is always 769 bytes.
    if (depth == 8) {
        std::array<std::uint8_t, 1 + 768> tail{};
        tail[0] = kPaletteMarker;
        for (std::size_t i = 0; i < palette.size() && i < 256; ++i) {
            tail[1 + 3 * i] = RedOf(palette[i]);
            tail[2 + 3 * i] = GreenOf(palette[i]);
            tail[3 + 3 * i] = BlueOf(palette[i]);
        }
        s.write(tail.data(), tail.size());
    }
    return true;
}

} // namespace kv
