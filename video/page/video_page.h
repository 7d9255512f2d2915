// The "Video" page: opens, plays, seeks and steps a video and captures its frames.
#pragma once
#include "app/app_context.h"
#include "app/page.h"

namespace kv {

class VideoPage : public TPage {
    Q_OBJECT
public:
    VideoPage(AppContext& context, QWidget* parent = nullptr);
    // Stops playback when another page becomes active.
    void PageDeactivated() override;
    // Empties the playback graph before the workspace is removed.
    void WindowClosing() override;

private:
    AppContext& ctx_;
};

} // namespace kv
