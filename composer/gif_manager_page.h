// The "GIF manager" page: the animation frame list, its global parameters, the
// transition effect group and the preview.
#pragma once
#include "app/app_context.h"
#include "app/page.h"

namespace kv {

class GifManagerPage : public TPage {
    Q_OBJECT
public:
    GifManagerPage(AppContext& context, QWidget* parent = nullptr);
    void EnablingTick() override;

private:
    AppContext& ctx_;
};

} // namespace kv
