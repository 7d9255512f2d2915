// The session state as the page's files that also use the crop operation see it:
// app/session_state.h's crop rectangle type and editing/crop.h's CropRect function share
// a name, so those files reach the state through these few calls instead.
#pragma once

namespace kv {

struct SessionState;

namespace page_state {

int currentCapturedIndex(const SessionState& state);
int editorOriginalWidth(const SessionState& state);
int editorOriginalHeight(const SessionState& state);
void SetEditorOriginalSize(SessionState& state, int width, int height);
// The crop rectangle X, Y, W, H, kept with exclusive right and bottom edges.
void SetEditorCrop(SessionState& state, int x, int y, int width, int height);

} // namespace page_state
} // namespace kv
