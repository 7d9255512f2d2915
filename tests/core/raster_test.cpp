// Raster and RasterPainter: layout, clipping and conversion.
#include "core/raster.h"

#include <climits>
#include <gtest/gtest.h>

using namespace kv;

// Rows are padded to a multiple of four bytes: one 3-byte pixel gives a stride of 4.
TEST(Raster, OnePixelWideRowHasStrideFour) {
    Raster b(1, 3);
    EXPECT_EQ(b.rowStride(), 4u);
    EXPECT_EQ(b.scanLine(1) - b.scanLine(0), 4);
}

TEST(Raster, PixelBytesReadAsColour) {
    Raster b(2, 2);
    // Offset 3 is pixel x = 1 at three bytes a pixel; reading it back as 0x00112233 with red 0x33
    // shows red in the low byte of Rgb.
    std::uint8_t* p = b.scanLine(1) + 3;
    p[0] = 0x11; // blue
    p[1] = 0x22; // green
    p[2] = 0x33; // red
    EXPECT_EQ(b.canvas().pixel(1, 1), 0x00112233u);
    EXPECT_EQ(RedOf(0x00112233u), 0x33);
}

TEST(Raster, DrawAtNegativeOffsetClips) {
    Raster canvas(100, 100);
    canvas.canvas().brush.color = kWhite;
    canvas.canvas().fillRect(0, 0, 100, 100);
    Raster img(20, 20);
    img.canvas().brush.color = MakeRgb(10, 20, 30);
    img.canvas().fillRect(0, 0, 20, 20);
    // Only the image's bottom-right 10 x 10 quarter lands on the canvas, at its top-left corner.
    canvas.canvas().draw(-10, -10, img);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(canvas.canvas().pixel(x, y), (x < 10 && y < 10) ? MakeRgb(10, 20, 30) : kWhite) << x << "," << y;
}

TEST(Raster, DrawBeyondCanvasDrawsNothing) {
    Raster canvas(10, 10);
    Raster img(5, 5);
    img.canvas().brush.color = kWhite;
    img.canvas().fillRect(0, 0, 5, 5);
    // At x = 10 the image starts just past the right edge; at y = -5 it ends just above the top,
    // so neither touches the canvas.
    canvas.canvas().draw(10, 0, img);
    canvas.canvas().draw(0, -5, img);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(canvas.canvas().pixel(x, y), kBlack);
}

TEST(Raster, DrawAtExtremeOffsetsDrawsNothing) {
    Raster canvas(8, 8);
    Raster img(4, 4);
    img.canvas().brush.color = kWhite;
    img.canvas().fillRect(0, 0, 4, 4);
    // Near INT_MAX, adding the width of 4 would overflow int, yet these draws must still change no
    // pixel.
    for (int x : {INT_MIN, INT_MIN + 2, INT_MAX - 2, INT_MAX})
        for (int y : {INT_MIN, 0, INT_MAX}) canvas.canvas().draw(x, y, img);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(canvas.canvas().pixel(x, y), kBlack);
}

TEST(Raster, AssignNothingEmpties) {
    Raster b(5, 7);
    b.assign(nullptr);
    EXPECT_EQ(b.width(), 0);
    EXPECT_EQ(b.height(), 0);
    EXPECT_TRUE(b.empty());
}

TEST(Raster, FillRectIsHalfOpen) {
    Raster b(4, 4);
    b.canvas().brush.color = kWhite;
    // Corners (1, 1) to (3, 3) are half-open, so only x and y in 1..2 are filled: 4 pixels.
    b.canvas().fillRect(1, 1, 3, 3);
    int white = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) white += b.canvas().pixel(x, y) == kWhite;
    EXPECT_EQ(white, 4);
    EXPECT_EQ(b.canvas().pixel(3, 3), kBlack);
}

TEST(Raster, PaletteBitmapDrawsConverted) {
    Raster p(3, 1, PixelFormat::Indexed4);
    p.palette() = {MakeRgb(255, 0, 0), MakeRgb(0, 255, 0), MakeRgb(0, 0, 255)};
    p.setPixelIndex(0, 0, 2);
    p.setPixelIndex(1, 0, 0);
    p.setPixelIndex(2, 0, 1);
    Raster c(3, 1);
    // Each index is looked up in the palette when drawn on the 24-bit canvas.
    c.canvas().draw(0, 0, p);
    EXPECT_EQ(c.canvas().pixel(0, 0), MakeRgb(0, 0, 255));
    EXPECT_EQ(c.canvas().pixel(1, 0), MakeRgb(255, 0, 0));
    EXPECT_EQ(c.canvas().pixel(2, 0), MakeRgb(0, 255, 0));
}

TEST(Raster, StretchDoublesPixels) {
    Raster src(2, 1);
    src.canvas().setPixel(0, 0, kWhite);
    Raster dst(4, 2);
    // Width 2 to 4 doubles each source pixel across and height 1 to 2 repeats the row, so white
    // covers x 0..1 on both rows.
    dst.canvas().stretchDraw(Rect{0, 0, 4, 2}, src);
    EXPECT_EQ(dst.canvas().pixel(0, 1), kWhite);
    EXPECT_EQ(dst.canvas().pixel(1, 0), kWhite);
    EXPECT_EQ(dst.canvas().pixel(2, 0), kBlack);
    EXPECT_EQ(dst.canvas().pixel(3, 1), kBlack);
}

TEST(Raster, AbsurdSizeIsRefused) {
    // 100000 x 100000 is ten billion pixels, refused with a runtime_error instead of being
    // allocated.
    EXPECT_THROW(Raster(100000, 100000), std::runtime_error);
}
