// TBitmap and TCanvas: layout, clipping and conversion.
#include "core/raster.h"

#include <climits>
#include <gtest/gtest.h>

using namespace kv;

TEST(Raster, OnePixelWideRowHasStrideFour) {
    TBitmap b(1, 3);
    EXPECT_EQ(b.RowStride(), 4u);
    EXPECT_EQ(b.ScanLine(1) - b.ScanLine(0), 4);
}

TEST(Raster, PixelBytesReadAsColour) {
    TBitmap b(2, 2);
    std::uint8_t* p = b.ScanLine(1) + 3;
    p[0] = 0x11; // blue
    p[1] = 0x22; // green
    p[2] = 0x33; // red
    EXPECT_EQ(b.Canvas().Pixel(1, 1), 0x00112233u);
    EXPECT_EQ(GetRValue(0x00112233u), 0x33);
}

TEST(Raster, DrawAtNegativeOffsetClips) {
    TBitmap canvas(100, 100);
    canvas.Canvas().Brush.Color = clWhite;
    canvas.Canvas().FillRect(0, 0, 100, 100);
    TBitmap img(20, 20);
    img.Canvas().Brush.Color = RGB(10, 20, 30);
    img.Canvas().FillRect(0, 0, 20, 20);
    canvas.Canvas().Draw(-10, -10, img);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(canvas.Canvas().Pixel(x, y), (x < 10 && y < 10) ? RGB(10, 20, 30) : clWhite) << x << "," << y;
}

TEST(Raster, DrawBeyondCanvasDrawsNothing) {
    TBitmap canvas(10, 10);
    TBitmap img(5, 5);
    img.Canvas().Brush.Color = clWhite;
    img.Canvas().FillRect(0, 0, 5, 5);
    canvas.Canvas().Draw(10, 0, img);
    canvas.Canvas().Draw(0, -5, img);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_EQ(canvas.Canvas().Pixel(x, y), clBlack);
}

TEST(Raster, DrawAtExtremeOffsetsDrawsNothing) {
    TBitmap canvas(8, 8);
    TBitmap img(4, 4);
    img.Canvas().Brush.Color = clWhite;
    img.Canvas().FillRect(0, 0, 4, 4);
    for (int x : {INT_MIN, INT_MIN + 2, INT_MAX - 2, INT_MAX})
        for (int y : {INT_MIN, 0, INT_MAX}) canvas.Canvas().Draw(x, y, img);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ASSERT_EQ(canvas.Canvas().Pixel(x, y), clBlack);
}

TEST(Raster, AssignNothingEmpties) {
    TBitmap b(5, 7);
    b.Assign(nullptr);
    EXPECT_EQ(b.Width(), 0);
    EXPECT_EQ(b.Height(), 0);
    EXPECT_TRUE(b.Empty());
}

TEST(Raster, FillRectIsHalfOpen) {
    TBitmap b(4, 4);
    b.Canvas().Brush.Color = clWhite;
    b.Canvas().FillRect(1, 1, 3, 3);
    int white = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) white += b.Canvas().Pixel(x, y) == clWhite;
    EXPECT_EQ(white, 4);
    EXPECT_EQ(b.Canvas().Pixel(3, 3), clBlack);
}

TEST(Raster, PaletteBitmapDrawsConverted) {
    TBitmap p(3, 1, TPixelFormat::pf4bit);
    p.Palette() = {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)};
    p.SetPixelIndex(0, 0, 2);
    p.SetPixelIndex(1, 0, 0);
    p.SetPixelIndex(2, 0, 1);
    TBitmap c(3, 1);
    c.Canvas().Draw(0, 0, p);
    EXPECT_EQ(c.Canvas().Pixel(0, 0), RGB(0, 0, 255));
    EXPECT_EQ(c.Canvas().Pixel(1, 0), RGB(255, 0, 0));
    EXPECT_EQ(c.Canvas().Pixel(2, 0), RGB(0, 255, 0));
}

TEST(Raster, StretchDoublesPixels) {
    TBitmap src(2, 1);
    src.Canvas().SetPixel(0, 0, clWhite);
    TBitmap dst(4, 2);
    dst.Canvas().StretchDraw(TRect{0, 0, 4, 2}, src);
    EXPECT_EQ(dst.Canvas().Pixel(0, 1), clWhite);
    EXPECT_EQ(dst.Canvas().Pixel(1, 0), clWhite);
    EXPECT_EQ(dst.Canvas().Pixel(2, 0), clBlack);
    EXPECT_EQ(dst.Canvas().Pixel(3, 1), clBlack);
}

TEST(Raster, AbsurdSizeIsRefused) {
    EXPECT_THROW(TBitmap(100000, 100000), std::runtime_error);
}
