/*
 * Builds the page with a reference to the app context; its enabling tick does nothing.
 */
#include "gif_manager_page.h"

namespace kv {

GifManagerPage::GifManagerPage(AppContext& context, QWidget* parent) : TPage(parent), ctx_(context) {}

void GifManagerPage::EnablingTick() {}

} // namespace kv
