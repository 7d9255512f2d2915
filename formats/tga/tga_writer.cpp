// TGA output. Rows are written from the top (descriptor bit 5 set); offsets in the
// footer count from where the writer started.
#include "formats/tga/tga_writer.h"

#include "core/stream.h"
#include "palette/black_white.h"
#include "formats/picture_loader.h"
#include "palette/quantizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace kv {

namespace {

constexpr int kMaxPacket = 128;
constexpr int kMaxRawBeforeLast = 127; // a raw packet may take the row's last pixel as its 128th
constexpr std::uint8_t kRunFlag = 0x80;
constexpr std::uint8_t kTopFirst = 0x20;
constexpr std::uint8_t kTypeMapped = 1, kTypeTrueColour = 2, kTypeGrey = 3, kRunLength = 8;
constexpr int kNameField = 41;
constexpr int kMaxIdLength = 254;
const char kSignature[] = "TRUEVISION-XFILE.";

// Writes the low 16 bits of v, low byte first.
void PutLe16(std::uint8_t* p, unsigned v) {
    p[0] = std::uint8_t(v);
    p[1] = std::uint8_t(v >> 8);
}
void PutLe32(std::uint8_t* p, std::uint32_t v) {
    PutLe16(p, v & 0xFFFF);
    PutLe16(p + 2, v >> 16);
}

bool SamePixel(const std::uint8_t* a, const std::uint8_t* b, int n) { return std::memcmp(a, b, std::size_t(n)) == 0; }

// Copies at most maxChars bytes and adds no terminator; the rest of the field keeps whatever the
// caller put there, zeros for the value-initialised extension area.
void PutText(std::uint8_t* field, const std::string& text, std::size_t maxChars) {
    std::memcpy(field, text.data(), std::min(text.size(), maxChars));
}

} // namespace

namespace {

template <int kBytes>
bool SamePixelOf(const std::uint8_t* a, const std::uint8_t* b) {
    return std::memcmp(a, b, kBytes) == 0; // a fixed size: compiled to a few loads, no call
}

// Stores the packets of one row at `o` (room for the worst case is the caller's) and
// returns the end. kBytes 0 means any pixel size, given by `pixelBytes`.
template <int kBytes>
std::uint8_t* EncodeTgaPackets(const std::uint8_t* pixels, int count, int pixelBytes, std::uint8_t* o) {
    // A non-zero kBytes lets the 1- and 3-byte cases compare with fixed-size memcmp; 0 uses the
    // run-time size.
    const std::size_t n = kBytes ? std::size_t(kBytes) : std::size_t(pixelBytes);
    auto at = [&](int i) { return pixels + std::size_t(i) * n; };
    auto same = [&](const std::uint8_t* a, const std::uint8_t* b) {
        if constexpr (kBytes > 0) return SamePixelOf<kBytes>(a, b);
        else return SamePixel(a, b, pixelBytes);
    };
    for (int pos = 0; pos < count;) {
        int run = 1;
        while (pos + run < count && run < kMaxPacket && same(at(pos + run), at(pos))) ++run;
        if (run >= 2) {
            *o++ = std::uint8_t((run - 1) | kRunFlag);
            std::memcpy(o, at(pos), n);
            o += n;
            pos += run;
            continue;
        }
        // A raw packet stops before the first pixel that starts a run.
        int length = 1;
        // The raw packet grows while the next two pixels differ, so an equal pair that could start
        // a run is left for the next packet, and it stops one short of the row's end.
        while (pos + length < count - 1 && length < kMaxRawBeforeLast && !same(at(pos + length), at(pos + length + 1)))
            ++length;
        // Traced: for A B C C the raw packet takes A and B (count byte 0x01), then C C becomes
        // 0x81 C; for A B alone the pair test never runs and this line takes B as well, giving one
        // raw packet of 2.
        if (pos + length == count - 1) ++length;
        *o++ = std::uint8_t(length - 1);
        std::memcpy(o, at(pos), std::size_t(length) * n);
        o += std::size_t(length) * n;
        pos += length;
    }
    return o;
}

} // namespace

void EncodeTgaRow(const std::uint8_t* pixels, int count, int pixelBytes, std::vector<std::uint8_t>& out) {
    // Worst case: every pixel in a raw packet of its own, one count byte each.
    const std::size_t start = out.size();
    out.resize(start + std::size_t(count) * (std::size_t(pixelBytes) + 1));
    std::uint8_t* o = out.data() + start;
    switch (pixelBytes) {
    // Only 1 and 3 bytes get a fixed-size instantiation; any other size uses the general one.
    case 1: o = EncodeTgaPackets<1>(pixels, count, pixelBytes, o); break;
    case 3: o = EncodeTgaPackets<3>(pixels, count, pixelBytes, o); break;
    default: o = EncodeTgaPackets<0>(pixels, count, pixelBytes, o); break;
    }
    // Shrinks back to the bytes actually produced, keeping whatever out held before this row.
    out.resize(std::size_t(o - out.data()));
}

bool WriteTga(Stream& s, const Raster& picture, PictureParams& params, const WriteProgress& progress) {
    CheckPictureFits("TGA", picture, 65535);
    const std::uint64_t start = s.position();
    const int w = picture.width(), h = picture.height();
    int depth = 24;
    // Anything with more than one sample is written as 24-bit; single-sample pictures become 1, 4
    // or 8 bits by BitsPerSample, and 4 and 8 go through a palette.
    if (params.samplesPerPixel == 1) depth = params.bitsPerSample == 1 ? 1 : params.bitsPerSample <= 4 ? 4 : 8;
    // Written back to params so the caller sees that 1- and 4-bit files are stored raw.
    if (depth == 1 || depth == 4) params.tgaCompressed = false;
    const bool compressed = params.tgaCompressed;

    Raster converted;
    // Starts at converted, which the 1-bit and palette branches fill; the 24-bit branch repoints
    // it at whatever As24BitView returns, passing converted along.
    const Raster* source = &converted;
    if (depth == 1) {
        converted = ConvertToBlackWhite(picture);
    } else if (depth == 24) {
        source = &As24BitView(picture, converted);
    } else {
        Raster holder;
        // Asks for 16 or 256 colours and records the resulting palette in params, each entry built
        // from blue, green, red.
        converted = QuantizeToPalette(As24BitView(picture, holder), 1 << depth);
        params.palette.clear();
        for (Rgb c : converted.palette()) params.palette.push_back({BlueOf(c), GreenOf(c), RedOf(c)});
        params.paletteCount = int(params.palette.size());
    }
    const Raster& image = *source;
    const bool mapped = depth == 4 || depth == 8;
    const int mapLength = mapped ? 1 << depth : 0;

    const std::string id = params.tgaDescription.substr(0, kMaxIdLength);
    std::array<std::uint8_t, 18> header{};
    // The identification field is the description plus the 0 byte written after it, at most 254 +
    // 1 = 255 bytes.
    header[0] = std::uint8_t(id.size() + 1);
    header[1] = mapped ? 1 : 0;
    header[2] = depth == 1 ? kTypeGrey : mapped ? kTypeMapped : kTypeTrueColour;
    // 1-bit grey never gets the run-length bit, and for 4 bits compressed is already false.
    if (compressed && depth != 1) header[2] |= kRunLength;
    PutLe16(&header[5], unsigned(mapLength));
    // Map entries are written as 24-bit blue, green, red triples.
    header[7] = mapped ? 24 : 0;
    PutLe16(&header[8], unsigned(params.tgaOriginX));
    PutLe16(&header[10], unsigned(params.tgaOriginY));
    PutLe16(&header[12], unsigned(w));
    PutLe16(&header[14], unsigned(h));
    header[16] = std::uint8_t(depth);
    // Rows go out top first in the same order the raster holds them, so no row reordering is
    // needed.
    header[17] = kTopFirst;
    s.write(header.data(), header.size());
    s.write(id.data(), id.size());
    s.writeByte(0);

    if (mapped) {
        std::vector<std::uint8_t> map(std::size_t(mapLength) * 3, 0);
        const auto& pal = image.palette();
        // A palette shorter than the map leaves the remaining entries zero; entries beyond the map
        // length are dropped.
        for (std::size_t i = 0; i < pal.size() && i < std::size_t(mapLength); ++i) {
            map[3 * i] = BlueOf(pal[i]);
            map[3 * i + 1] = GreenOf(pal[i]);
            map[3 * i + 2] = RedOf(pal[i]);
        }
        s.write(map.data(), map.size());
    }

    // Uncompressed row sizes: 1-bit rows are padded to bytes and 4-bit rows hold two pixels per
    // byte, so a width of 5 takes 1 and 3 bytes.
    const std::size_t rowBytes = depth == 1 ? std::size_t(w + 7) / 8 : depth == 4 ? std::size_t(w + 1) / 2
                                                                                   : std::size_t(w) * (depth / 8);
    RowProgress rows(progress, h);
    PendingRows out(s);
    for (int y = 0; y < h; ++y) {
        // On abort, packets already encoded are still flushed before returning false, and the
        // extension area and footer are not written.
        if (rows.aborted()) return out.write(), false;
        const std::uint8_t* row = image.scanLine(y);
        if (compressed) {
            // depth / 8 is 1 or 3 here, since 1- and 4-bit output is never compressed.
            EncodeTgaRow(row, w, depth / 8, out.bytes());
            out.writeIfFull();
        } else {
            s.write(row, rowBytes);
        }
        if (!rows.next()) return out.write(), false;
    }
    out.write();

    // Measured from start, so the offset stays right when the picture is written into the middle
    // of a larger stream.
    const std::uint64_t extensionOffset = s.position() - start;
    std::array<std::uint8_t, kTgaExtensionSize> ext{};
    PutLe16(&ext[0], kTgaExtensionSize);
    PutText(&ext[2], params.tgaAuthor, kNameField - 1);
    PutLe16(&ext[367], unsigned(params.tgaMonth));
    PutLe16(&ext[369], unsigned(params.tgaDay));
    PutLe16(&ext[371], unsigned(params.tgaYear));
    PutText(&ext[379], params.tgaName, kNameField - 1);
    ext[470] = 0;
    ext[471] = params.tgaBackground.red;
    ext[472] = params.tgaBackground.green;
    ext[473] = params.tgaBackground.blue;
    // Ratios are stored as a numerator over 10000, truncated: an aspect ratio of 1.5 gives 15000
    // over 10000.
    PutLe16(&ext[474], unsigned(std::trunc(params.tgaAspectRatio * 10000)));
    PutLe16(&ext[476], 10000);
    PutLe16(&ext[478], unsigned(std::trunc(params.tgaGamma * 10000)));
    PutLe16(&ext[480], 10000);
    s.write(ext.data(), ext.size());

    std::array<std::uint8_t, kTgaFooterSize> footer{};
    // Only the extension offset is filled; the footer's next four bytes stay zero.
    PutLe32(&footer[0], std::uint32_t(extensionOffset));
    std::memcpy(&footer[8], kSignature, sizeof kSignature); // with its 0 byte
    s.write(footer.data(), footer.size());
    return true;
}

} // namespace kv
