// Captions: a line of text drawn into a frame with Qt's text rendering (QPainter on a
// QImage; no widgets), and title frames of text on a plain background.
#pragma once
#include "core/raster.h"

#include <QRect>
#include <QString>

namespace kv {

enum class CaptionPosition { Top, Center, Bottom, Point };

struct CaptionStyle {
    QString text;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    int sizePx = 32;             // the font's pixel size, 4 .. 1000
    Rgb color = kWhite;
    bool outline = true;         // a dark (or light, under dark text) rim keeps it readable on any picture
    Rgb outlineColor = kBlack;
    CaptionPosition position = CaptionPosition::Bottom;
    int x = 0, y = 0;            // Point: the centre of the text, in picture pixels
};

constexpr int kMinCaptionSize = 4;
constexpr int kMaxCaptionSize = 1000;

// The outline that sets off letters of `text`: black under light text, white under dark.
Rgb OutlineFor(Rgb text);

// The part of a width x height picture that DrawCaption may change: the text's box with
// its outline, clipped to the picture. Empty for an empty text.
QRect CaptionBand(const CaptionStyle& style, int width, int height);

// Draws the caption into `picture` (made 24-bit first); pixels outside CaptionBand stay.
// Needs a QGuiApplication (see PrepareTextRendering).
void DrawCaption(Raster& picture, const CaptionStyle& style);

// A title frame: the caption centred on a width x height picture of `background`.
Raster MakeTitleFrame(int width, int height, Rgb background, CaptionStyle style);

// For programs without a window (kelvora-cli): Qt renders text only once a
// QGuiApplication exists, so one is made on the offscreen platform if there is none.
// Call from the main thread before the first caption.
void PrepareTextRendering();

} // namespace kv
