// PipetteCursor: the cursor shown while a colour is picked from a preview (GIF manager
// background colour, AVI export page). Drawn once, here, in place of a cursor resource.
#pragma once
#include <QCursor>

namespace kv {

const QCursor& PipetteCursor();

} // namespace kv
