#pragma once
// The workstation's window until the full main window is built: shows which company database
// the program is connected to.
#include <QMainWindow>

class TDM;

class StartupWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit StartupWindow(TDM& dm, QWidget* parent = nullptr);
};
