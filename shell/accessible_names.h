// Names for a screen reader: every interactive control a window shows (buttons, fields,
// spin boxes, sliders, lists, tabs) is read with a name, as AT-SPI reports it.
#pragma once
#include <QList>
#include <QString>

class QWidget;

namespace kv {

// Names the interactive controls of `window` (and its children) that have none yet: a
// label beside the control in its layout becomes its buddy; otherwise its tool tip, its
// placeholder text or the title of the group box around it becomes its accessible name.
void NameControls(QWidget* window);

// What a screen reader would read as a nameless control under `window`: one line each,
// "role objectName (class) in parent". Empty when every control has a name.
QStringList UnnamedControls(QWidget* window);

// Names the controls of every window of the program as it is first shown (dialogs too);
// installed once on the application.
void NameControlsOfEveryWindow();

} // namespace kv
