// The two AVI export commands' shared part (compressor choice, the export off the
// window's thread with gauge and message pump) and the GIF page's "AVI export".
#pragma once
#include <QString>

namespace kv {

struct AppContext;
class AviFrameSource;
class CommandScope;
class GifManagerPage;

// The save dialog of both commands ("Export AVI"); empty when cancelled.
QString AskAviTarget(AppContext& ctx);

// Writes `frames` to `target` inside a running command: asks for the compressor (offering
// the last choice), encodes off this thread while window messages run, moves the gauge.
// A cancelled choice ends silently with no file written.
void ExportFramesAsAvi(AppContext& ctx, CommandScope& scope, const QString& target, const AviFrameSource& frames,
                       int delayMs);

// "AVI export" of the GIF manager page: the animation frame list at the global size over
// the background colour, in the page's sequence order.
void ExportAnimationAsAvi(GifManagerPage& page, AppContext& ctx);

} // namespace kv
