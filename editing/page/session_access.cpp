// The session state calls of session_access.h.
#include "editing/page/session_access.h"

#include "shell/session_state.h"

namespace kv::page_state {

int CurrentCapturedIndex(const SessionState& state) { return state.CurrentCapturedIndex; }
int EditorOriginalWidth(const SessionState& state) { return state.EditorOriginalWidth; }
int EditorOriginalHeight(const SessionState& state) { return state.EditorOriginalHeight; }

void SetEditorOriginalSize(SessionState& state, int width, int height) {
    state.EditorOriginalWidth = width;
    state.EditorOriginalHeight = height;
}

void SetEditorCrop(SessionState& state, int x, int y, int width, int height) {
    state.EditorCrop.left = x;
    state.EditorCrop.top = y;
    state.EditorCrop.right = x + width;
    state.EditorCrop.bottom = y + height;
}

} // namespace kv::page_state
