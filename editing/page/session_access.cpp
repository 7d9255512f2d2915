// The session state calls of session_access.h.
#include "editing/page/session_access.h"

#include "shell/session_state.h"

namespace kv::page_state {

// Each getter returns the state field of the same name as it is, so a caller sees exactly what the
// last setter stored.
int currentCapturedIndex(const SessionState& state) { return state.currentCapturedIndex; }
int editorOriginalWidth(const SessionState& state) { return state.editorOriginalWidth; }
int editorOriginalHeight(const SessionState& state) { return state.editorOriginalHeight; }

void SetEditorOriginalSize(SessionState& state, int width, int height) {
    state.editorOriginalWidth = width;
    state.editorOriginalHeight = height;
}

// Right and bottom are stored exclusive: x = 10 and width = 20 give left 10 and right 30, so the
// width is right minus left.
void SetEditorCrop(SessionState& state, int x, int y, int width, int height) {
    state.editorCrop.left = x;
    state.editorCrop.top = y;
    state.editorCrop.right = x + width;
    state.editorCrop.bottom = y + height;
}

} // namespace kv::page_state
