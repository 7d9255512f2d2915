// Recorded frames into the GIF page's animation, each with the delay the clock measured.
#include "recording/page/animation_adapter.h"

#include "composer/animation_model.h"
#include "composer/frame_store.h"
#include "composer/page/gif_manager_page.h"

#include <QObject>

#include <algorithm>

namespace kv {

void AppendRecordingToAnimation(GifManagerPage& page, const std::vector<int>& numbers,
                                const std::vector<int>& delaysMs, int width, int height) {
    if (numbers.empty()) return;
    AnimationModel& model = page.model();
    const bool wasEmpty = model.empty();
    const CanvasParams canvas = page.canvasParams();
    const int w = std::min(GifManagerPage::kMaxGlobalSize, wasEmpty ? width : std::max(canvas.width, width));
    const int h = std::min(GifManagerPage::kMaxGlobalSize, wasEmpty ? height : std::max(canvas.height, height));
    const int n = int(numbers.size());
    page.changeAnimation(n == 1 ? QObject::tr("Record 1 frame") : QObject::tr("Record %1 frames").arg(n), [&] {
        page.setGlobalSize(w, h);
        // Each frame keeps the delay the clock measured (repeats merged into one frame).
        for (std::size_t i = 0; i < numbers.size(); ++i)
            if (FrameRef frame = model.store().adopt(numbers[i]))
                model.append(std::move(frame), 0, 0, i < delaysMs.size() && delaysMs[i] > 0 ? delaysMs[i] : -1);
    });
    page.selectRow(model.count() - 1);
    page.renderSelected();
}

} // namespace kv
