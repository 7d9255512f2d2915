#include "video_page.h"

namespace kv {

VideoPage::VideoPage(AppContext& context, QWidget* parent) : TPage(parent), ctx_(context) {}

void VideoPage::PageDeactivated() {}

void VideoPage::WindowClosing() {}

} // namespace kv
