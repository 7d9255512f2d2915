// giflib wrapped for tests: memory input and output through its callback functions.
#include "tests/gif/giflib_oracle.h"

#include <gif_lib.h>

#include <cstring>
#include <stdexcept>

namespace kv::test {
namespace {

// Adapts giflib to in-memory byte vectors for tests. A read callback pulls bytes through a cursor
// over the input, and a write callback appends to an output vector; each finds its state through
// the handle's UserData. GiflibDecode opens the file, slurps all of it, and copies the screen
// size, colour maps, pixels and extension blocks into plain structs, closing the handle after
// success and after a slurp failure. GiflibEncode builds a one-image file line by line.
// WrapImageBlock puts an image-data block into a minimal file, and FirstImageBlock cuts one back
// out by walking the block structure.
struct ReadCursor {
    const std::vector<std::uint8_t>* data;
    std::size_t pos;
};

int ReadFn(GifFileType* gif, GifByteType* buf, int n) {
    auto* c = static_cast<ReadCursor*>(gif->UserData);
    // Clamps to what is left, so a request past the end returns fewer bytes. Since pos never
    // exceeds the size, the subtraction cannot wrap.
    std::size_t k = std::min<std::size_t>(std::size_t(n), c->data->size() - c->pos);
    std::memcpy(buf, c->data->data() + c->pos, k);
    c->pos += k;
    return int(k);
}

int WriteFn(GifFileType* gif, const GifByteType* buf, int n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
    out->insert(out->end(), buf, buf + n);
    return n;
}

std::vector<std::uint8_t> MapBytes(const ColorMapObject* m) {
    std::vector<std::uint8_t> v;
    if (!m) return v;
    for (int i = 0; i < m->ColorCount; ++i) {
        v.push_back(m->Colors[i].Red);
        v.push_back(m->Colors[i].Green);
        v.push_back(m->Colors[i].Blue);
    }
    return v;
}

} // namespace

OracleGif GiflibDecode(const std::vector<std::uint8_t>& file) {
    OracleGif r;
    ReadCursor cur{&file, 0};
    int err = 0;
    GifFileType* gif = DGifOpen(&cur, ReadFn, &err);
    if (!gif) {
        // GifErrorString can give null for a code it has no text for, so a fixed message is used
        // instead.
        r.error = GifErrorString(err) ? GifErrorString(err) : "open failed";
        return r;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        r.error = GifErrorString(gif->Error) ? GifErrorString(gif->Error) : "slurp failed";
        DGifCloseFile(gif, &err);
        return r;
    }
    r.ok = true;
    r.screenWidth = gif->SWidth;
    r.screenHeight = gif->SHeight;
    r.globalMap = MapBytes(gif->SColorMap);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& s = gif->SavedImages[i];
        OracleImage im;
        im.left = s.ImageDesc.Left;
        im.top = s.ImageDesc.Top;
        im.width = s.ImageDesc.Width;
        im.height = s.ImageDesc.Height;
        im.interlaced = s.ImageDesc.Interlace;
        im.localMap = MapBytes(s.ImageDesc.ColorMap);
        // RasterBits holds width times height palette indices; pixels stays empty when giflib
        // stored none.
        if (s.RasterBits) im.pixels.assign(s.RasterBits, s.RasterBits + std::size_t(im.width) * im.height);
        for (int e = 0; e < s.ExtensionBlockCount; ++e) {
            const ExtensionBlock& b = s.ExtensionBlocks[e];
            // Continuation sub-blocks arrive as their own entries, kept in the order giflib lists
            // them.
            im.extensions.push_back({b.Function, std::vector<std::uint8_t>(b.Bytes, b.Bytes + b.ByteCount)});
        }
        r.images.push_back(std::move(im));
    }
    DGifCloseFile(gif, &err);
    return r;
}

std::vector<std::uint8_t> GiflibEncode(int width, int height, int bits, const std::vector<std::uint8_t>& pixels,
                                       bool interlaced, const std::vector<std::uint8_t>& colours) {
    std::vector<std::uint8_t> out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, WriteFn, &err);
    if (!gif) throw std::runtime_error("EGifOpen failed");
    // The table always has 2^bits entries; for example, bits 3 gives 8.
    const int n = 1 << bits;
    std::vector<GifColorType> cols(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (std::size_t(i) * 3 + 2 < colours.size()) {
            cols[i] = {colours[i * 3], colours[i * 3 + 1], colours[i * 3 + 2]};
        } else {
            // A grey ramp is used only when no colours were given at all; for example, n 4 gives
            // 0, 85, 170, 255. With colours given, missing entries are black. The n > 1 guard
            // avoids dividing by zero when bits is 0.
            std::uint8_t g = std::uint8_t(i * 255 / (n > 1 ? n - 1 : 1));
            cols[i] = colours.empty() ? GifColorType{g, g, g} : GifColorType{0, 0, 0};
        }
    }
    ColorMapObject* map = GifMakeMapObject(n, cols.data());
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, width, height, bits, 0, map) != GIF_OK ||
        EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr) != GIF_OK)
        throw std::runtime_error("giflib header failed");
    // Interlace passes start at rows 0, 4, 2, 1 with steps 8, 8, 4, 2, so height 5 is written in
    // the order 0, 4, 2, 1, 3.
    static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    auto put = [&](int y) {
        std::memcpy(row.data(), pixels.data() + std::size_t(y) * width, std::size_t(width));
        if (EGifPutLine(gif, row.data(), width) != GIF_OK) throw std::runtime_error("EGifPutLine failed");
    };
    if (interlaced) {
        for (int p = 0; p < 4; ++p)
            for (int y = kStart[p]; y < height; y += kStep[p]) put(y);
    } else {
        for (int y = 0; y < height; ++y) put(y);
    }
    GifFreeMapObject(map);
    if (EGifCloseFile(gif, &err) != GIF_OK) throw std::runtime_error("EGifCloseFile failed");
    return out;
}

std::vector<std::uint8_t> WrapImageBlock(int width, int height, int bits, bool interlaced,
                                         const std::vector<std::uint8_t>& block) {
    std::vector<std::uint8_t> f = {'G', 'I', 'F', '8', '9', 'a'};
    auto u16 = [&](int v) {
        f.push_back(std::uint8_t(v));
        f.push_back(std::uint8_t(v >> 8));
    };
    u16(width);
    u16(height);
    // Sets the global table flag, colour resolution bits-1 in bits 4 to 6, and table size bits-1
    // in the low bits; for example, bits 2 gives 0x80|0x10|0x01 = 0x91.
    f.push_back(std::uint8_t(0x80 | ((bits - 1) << 4) | (bits - 1)));
    f.push_back(0);
    f.push_back(0);
    const int n = 1 << bits;
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k) f.push_back(std::uint8_t(i * 255 / (n - 1)));
    f.push_back(0x2C);
    u16(0);
    u16(0);
    u16(width);
    u16(height);
    // 0x40 is the descriptor's interlace flag; no local table is declared.
    f.push_back(interlaced ? 0x40 : 0);
    // The block must run from the minimum code size byte through the zero terminator.
    f.insert(f.end(), block.begin(), block.end());
    f.push_back(0x3B);
    return f;
}

std::vector<std::uint8_t> FirstImageBlock(const std::vector<std::uint8_t>& file) {
    // 13 is the 6-byte signature plus the 7-byte screen descriptor. A table of 2<<(packed&7)
    // entries takes 3 bytes each, so packed 0x91 skips 12 bytes.
    std::size_t p = 13;
    if (file[10] & 0x80) p += 3u * (2u << (file[10] & 7));
    // Each extension is introducer and label (2 bytes), then length-prefixed sub-blocks up to a
    // zero length byte.
    while (p < file.size() && file[p] == 0x21) { // skip extensions
        p += 2;
        while (file[p] != 0) p += file[p] + 1u;
        ++p;
    }
    if (p >= file.size() || file[p] != 0x2C) throw std::runtime_error("no image");
    // The packed byte sits 9 bytes after the 0x2C introducer, past the four 16-bit position and
    // size fields.
    const std::uint8_t packed = file[p + 9];
    p += 10;
    if (packed & 0x80) p += 3u * (2u << (packed & 7));
    // start marks the code size byte. The walk then steps sub-blocks to the zero terminator, which
    // the copy includes through p + 1.
    const std::size_t start = p++;
    while (file[p] != 0) p += file[p] + 1u;
    return std::vector<std::uint8_t>(file.begin() + long(start), file.begin() + long(p) + 1);
}

} // namespace kv::test
