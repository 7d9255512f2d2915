// The "Images manager" page: edits captured frames with a live preview.
#pragma once
#include "app/app_context.h"
#include "app/page.h"

namespace kv {

class ImagesManagerPage : public TPage {
    Q_OBJECT
public:
    ImagesManagerPage(AppContext& context, QWidget* parent = nullptr);
    // Re-creates the crop selection when the "Crop" tool is the active one.
    void PageActivated() override;
    // Loads the captured frame at a strip position into the editor.
    void LoadCapturedFrame(int position);
    // Empties the editor.
    void ShowNothing();

private:
    AppContext& ctx_;
};

} // namespace kv
