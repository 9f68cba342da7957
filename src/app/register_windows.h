#pragma once
// Tells the main window which windows the subsystems provide for its actions.
void RegisterWindows();
