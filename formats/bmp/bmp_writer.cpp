// The BMP writer: headers, palette and rows (plain or RLE), the header patched at the end.
#include "formats/bmp/bmp_writer.h"

#include "formats/bmp/bmp_format.h"
#include "core/stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kv {

namespace {

// Writes the pixels [from, to) of an 8-bit row as literal pieces of at most 255.
void FlushRle8(const std::uint8_t* idx, int from, int to, std::vector<std::uint8_t>& out) {
    // Splits the span into pieces of at most 255 pixels, since one count byte holds the length.
    // Pieces of one or two pixels become runs of length 1, because absolute mode needs at least 3
    // pixels: 0,0, 0,1 and 0,2 are escape codes.
    while (from < to) {
        int k = std::min(255, to - from);
        if (k == 1) {
            out.insert(out.end(), {1, idx[from]});
        } else if (k == 2) {
            out.insert(out.end(), {1, idx[from], 1, idx[from + 1]});
        } else {
            out.push_back(0);
            out.push_back(std::uint8_t(k));
            out.insert(out.end(), idx + from, idx + from + k);
            // Absolute data has to end on a 16-bit boundary, so an odd count gets one zero pad
            // byte. For example, k = 5 writes 0, 5, the five indices and then 0.
            if (k & 1) out.push_back(0);
        }
        from += k;
    }
}

// Splits the span the same way as FlushRle8, but for 4-bit rows, which pack two pixels per byte
// with the first pixel in the high nibble. A two-pixel piece fits one run of length 2 whose byte
// already holds both indices.
void FlushRle4(const std::uint8_t* idx, int from, int to, std::vector<std::uint8_t>& out) {
    while (from < to) {
        int k = std::min(255, to - from);
        if (k == 1) {
            out.insert(out.end(), {1, std::uint8_t(idx[from] << 4)});
        } else if (k == 2) {
            out.insert(out.end(), {2, std::uint8_t((idx[from] << 4) | (idx[from + 1] & 0x0F))});
        } else {
            out.push_back(0);
            out.push_back(std::uint8_t(k));
            int i = 0;
            for (; i + 1 < k; i += 2) out.push_back(std::uint8_t((idx[from + i] << 4) | (idx[from + i + 1] & 0x0F)));
            if (k & 1) out.push_back(std::uint8_t(idx[from + k - 1] << 4));
            // Padding depends on the packed byte count (k+1)/2, not on k. k = 5 packs into 3 bytes
            // and gets one pad byte, while k = 7 packs into 4 bytes and gets none.
            if (((k + 1) / 2) & 1) out.push_back(0);
        }
        from += k;
    }
}

// The shared run-finding loop of both encodings; `run` writes one run, `flush` a literal span.
template <class RunFn, class FlushFn>
void EncodeRleRow(const std::uint8_t* idx, int count, std::vector<std::uint8_t>& out, RunFn run, FlushFn flush) {
    // pending marks the start of the literal span not yet written, and pos scans ahead of it.
    int pos = 0, pending = 0;
    while (pos < count) {
        // Flushes the pending literal span once it grows past 255, so it cannot grow without
        // limit. The flush functions still cut it into pieces of at most 255.
        if (pos - pending > 255) {
            flush(idx, pending, pos, out);
            pending = pos;
        }
        // A run starts wherever two neighbours are equal, and the literal span before it is
        // flushed first so that output order follows pixel order. At 8 bits, indices 3,3,3,7 give
        // the run 3,3, then the leftover literal 1,7, then 0,0.
        if (pos + 1 < count && idx[pos] == idx[pos + 1]) {
            flush(idx, pending, pos, out);
            int len = 2;
            while (len < 255 && pos + len < count && idx[pos + len] == idx[pos]) ++len;
            run(len, idx[pos], out);
            pos += len;
            pending = pos;
        } else {
            ++pos;
        }
    }
    // Writes whatever literal span is left, then the 0,0 end-of-line pair that closes every row.
    flush(idx, pending, pos, out);
    out.push_back(0);
    out.push_back(0);
}

} // namespace

void EncodeRle8Row(const std::uint8_t* indices, int count, std::vector<std::uint8_t>& out) {
    EncodeRleRow(indices, count, out,
                 [](int len, std::uint8_t c, std::vector<std::uint8_t>& o) { o.insert(o.end(), {std::uint8_t(len), c}); },
                 FlushRle8);
}

void EncodeRle4Row(const std::uint8_t* indices, int count, std::vector<std::uint8_t>& out) {
    EncodeRleRow(indices, count, out,
                 [](int len, std::uint8_t c, std::vector<std::uint8_t>& o) {
                     // A 4-bit run's count is followed by one byte holding the index in both
                     // nibbles, so the pixels it expands to all carry that index. Only the low
                     // nibble of c is used.
                     o.insert(o.end(), {std::uint8_t(len), std::uint8_t((c << 4) | (c & 0x0F))});
                 },
                 FlushRle4);
}

void WriteBmp(Stream& s, const Raster& picture, const BmpWriteOptions& options, const ProgressFn& progress) {
    const int bits = bitsPerPixel(picture.pixelFormat());
    const int w = picture.width(), h = picture.height();
    // Run-length coding applies only at 8 and 4 bits. Any other depth writes plain rows, whatever
    // options.runLength says.
    const bool rle = options.runLength && (bits == 8 || bits == 4);
    // The fields patched at the end are placed relative to start, so the bitmap can sit inside a
    // larger stream.
    const std::uint64_t start = s.position();

    BmpFileHeader fh;
    BmpInfoHeader ih;
    ih.width = w;
    ih.height = h;
    ih.compression = rle ? (bits == 8 ? BI_RLE8 : BI_RLE4) : BI_RGB;
    // Converts dpi to pixels per metre. 96 dpi gives 96 / 2.54 * 100 ≈ 3779.5, rounded to 3780,
    // and 0 dpi gives 0.
    const std::int32_t ppm = std::int32_t(std::nearbyint(options.dpi / 2.54 * 100.0));
    ih.xPelsPerMeter = ih.yPelsPerMeter = ppm;
    // colorsUsed is 2, 16 or 256 for palette depths and 0 otherwise.
    ih.colorsUsed = bits <= 8 ? (1u << bits) : 0;
    ih.colorsImportant = 1u << bits;
    // Sizes, offset and bit count are patched once everything is written.
    fh.fileSize = 0;
    fh.pixelOffset = 0;
    ih.bitCount = 0;
    ih.imageSize = 0;
    // The stream has to support seeking back, because these placeholder fields are overwritten
    // after the rows.
    WriteBmpFileHeader(s, fh);
    WriteBmpInfoHeader(s, ih);

    if (bits <= 8) {
        const auto& pal = picture.palette();
        // The table always has 2^bits entries of blue, green, red and a zero byte. It is
        // zero-filled, so a short palette ends in zero entries, and palette entries past 2^bits
        // are skipped.
        std::vector<std::uint8_t> table(std::size_t(4) << bits, 0);
        for (int i = 0; i < (1 << bits) && i < int(pal.size()); ++i) {
            table[4 * i] = BlueOf(pal[i]);
            table[4 * i + 1] = GreenOf(pal[i]);
            table[4 * i + 2] = RedOf(pal[i]);
        }
        s.write(table.data(), table.size());
    }

    // Each row is padded to a multiple of 4 bytes. A width of 10 at 24 bits has 30 bytes of pixels
    // in a 32-byte row.
    const std::size_t stride = ((std::size_t(w) * bits + 31) / 32) * 4;
    std::vector<std::uint8_t> row(stride);
    std::vector<std::uint8_t> indices(rle ? std::size_t(w) : 0);
    std::vector<std::uint8_t> encoded;
    for (int r = 0; r < h; ++r) {
        const int y = h - 1 - r; // bottom row first
        if (rle) {
            // The encoders take one index per pixel, so the indices are unpacked from the picture
            // before encoding.
            for (int x = 0; x < w; ++x) indices[std::size_t(x)] = std::uint8_t(picture.pixelIndex(x, y));
            encoded.clear();
            if (bits == 8)
                EncodeRle8Row(indices.data(), w, encoded);
            else
                EncodeRle4Row(indices.data(), w, encoded);
            // The last row's 0,0 pair is followed at once by 0,1, which marks the end of the
            // bitmap.
            if (r == h - 1) encoded.insert(encoded.end(), {0, 1}); // end of bitmap
            s.write(encoded.data(), encoded.size());
        } else {
            // The buffer is cleared for every row so that the padding bytes are always zero.
            std::memset(row.data(), 0, stride);
            const std::size_t used = (std::size_t(w) * bits + 7) / 8;
            std::memcpy(row.data(), picture.scanLine(y), used);
            // Clears the bits past the last pixel in the final byte. At 4 bits with an odd width
            // only the high nibble stays; a width of 10 at 1 bit keeps the top two bits of the
            // second byte (mask 0xC0).
            if (bits == 4 && (w & 1)) row[used - 1] &= 0xF0;
            if (bits == 1 && (w & 7)) row[used - 1] &= std::uint8_t(0xFF << (8 - (w & 7)));
            s.write(row.data(), stride);
        }
        // Reports the percent of rows done: with 3 rows it reports 33, 66 and 100. The 64-bit
        // product cannot overflow, and with no rows nothing is reported.
        if (progress) progress(int((r + 1) * 100LL / h));
    }
    // With no rows the loop wrote nothing, so an RLE bitmap still needs its end-of-bitmap pair
    // here.
    if (rle && h == 0) {
        const std::uint8_t eob[2] = {0, 1};
        s.write(eob, 2);
    }

    const std::uint64_t end = s.position();
    // The pixel offset is the 14-byte file header, plus the 40-byte info header, plus 4 bytes per
    // palette entry. At 8 bits that is 14 + 40 + 1024 = 1078.
    const std::uint32_t offset = 14 + 40 + (bits <= 8 ? 4u << bits : 0u);
    // Patches the file size at 2, the pixel offset at 10, the bit count at 28 and the image size
    // at 34, all relative to start. The final seek to end leaves the stream just after the bitmap.
    s.seek(start + 2);
    s.writeU32(std::uint32_t(end - start));
    s.seek(start + 10);
    s.writeU32(offset);
    s.seek(start + 28);
    s.writeU16(std::uint16_t(bits));
    s.seek(start + 34);
    s.writeU32(std::uint32_t(end - start - offset));
    s.seek(end);
}

void SaveBitmapFile(const std::filesystem::path& path, const Raster& picture, WriteDurability durability) {
    // Writes with the default options: uncompressed rows and a resolution of 0.
    FileStream f(path, FileStream::Create);
    WriteBmp(f, picture);
    f.flush(durability);
}

} // namespace kv
