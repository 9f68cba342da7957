#pragma once
// The windows the main window can open, registered by the subsystems that build them, so the
// shell needs no knowledge of them. An action name ("wzwf", "optinfo") maps to a factory and to
// how the window is shown.
#include <QString>
#include <QWidget>

#include <functional>

enum class WindowKind {
    Child,    // a work window inside the main window, one per class
    Modal,    // a dialog, created, shown modally and freed
    Function  // a routine that shows its own dialog (and checks its own rights)
};

struct WindowEntry {
    QString className;  // "TFrmwz": the key of the right hash and of "one window per class"
    WindowKind kind = WindowKind::Child;
    std::function<QWidget*(QWidget* parent)> create;
    std::function<void(QWidget* parent)> run;  // for WindowKind::Function
    // A Child opened anew at every use, beside those already open (the note list).
    bool newEachTime = false;
};

void RegisterWindow(const QString& actionName, WindowEntry entry);
const WindowEntry* FindWindow(const QString& actionName);
