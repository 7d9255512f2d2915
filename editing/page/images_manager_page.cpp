#include "images_manager_page.h"

namespace kv {

ImagesManagerPage::ImagesManagerPage(AppContext& context, QWidget* parent) : TPage(parent), ctx_(context) {}

void ImagesManagerPage::PageActivated() {}

void ImagesManagerPage::LoadCapturedFrame(int) {}

void ImagesManagerPage::ShowNothing() {}

} // namespace kv
