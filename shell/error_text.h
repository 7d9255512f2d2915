// The texts of the errors the engines raise, in the user's language. The engines know no
// translator: their texts are English, and they are translated here, where an error box
// shows them (the command guard, the job runner). A text with a file name or a number in
// it is matched against its pattern ("Cannot open file %1") and translated as that.
#pragma once
#include <QString>

namespace kv {

// `what` (an exception's text, UTF-8) as the user reads it; a text without a translation,
// or one not known here, is shown as it is.
QString UserErrorText(const char* what);

// Whether `text` is one this file knows (as it is, or by its pattern): tests check that the
// engines' fixed texts are all here.
bool KnownErrorText(const QString& text);

} // namespace kv
