// Recorded frames into the GIF page's animation list through its public functions.
#include "recording/page/animation_adapter.h"

#include "composer/gif_save.h"
#include "composer/page/gif_manager_page.h"

#include <QLineEdit>

#include <algorithm>
#include <numeric>

namespace kv {

void AppendRecordingToAnimation(GifManagerPage& page, const std::vector<int>& numbers,
                                const std::vector<int>& delaysMs, int width, int height) {
    if (numbers.empty()) return;
    const bool wasEmpty = page.count() == 0;
    const CanvasParams canvas = page.canvasParams();
    const int w = std::min(GifManagerPage::kMaxGlobalSize, wasEmpty ? width : std::max(canvas.width, width));
    const int h = std::min(GifManagerPage::kMaxGlobalSize, wasEmpty ? height : std::max(canvas.height, height));
    page.setGlobalSize(w, h);
    for (const int n : numbers) page.insertEntry(page.count(), n);
    if (wasEmpty && !delaysMs.empty()) {
        const long long total = std::accumulate(delaysMs.begin(), delaysMs.end(), 0LL);
        const int average = int(std::clamp<long long>(total / (long long)delaysMs.size(), kMinGifDelay, kMaxGifDelay));
        page.delayField()->setText(QString::number(average));
    }
    page.selectRow(page.count() - 1);
    page.renderSelected();
}

} // namespace kv
