// The two AVI export commands' shared part (compressor choice, the export off the
// window's thread with gauge and message pump) and the GIF page's "AVI export".
#pragma once
#include <QString>

#include <memory>

namespace kv {

struct AppContext;
class AviFrameSource;
class CommandScope;
class GifManagerPage;

// The save dialog of both commands ("Export AVI"); empty when cancelled.
QString AskAviTarget(AppContext& ctx);

// Asks for the compressor (offering the last choice), then writes `frames` to `target` as
// a job of the window: composed and encoded on the worker pool into a temporary file that
// takes the target's name when the job ends normally. A cancelled choice ends silently
// with no file written; so does Cancel of the job. False when nothing was started.
bool StartAviExportJob(AppContext& ctx, const QString& target, std::shared_ptr<const AviFrameSource> frames,
                       int delayMs);

// "AVI export" of the GIF manager page: the animation frame list at the global size over
// the background colour, in the page's sequence order.
void ExportAnimationAsAvi(GifManagerPage& page, AppContext& ctx);

} // namespace kv
