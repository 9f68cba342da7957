#pragma once
// Runs a piece of work that takes long (reading a big file, an import, writing a workbook) on a
// thread of its own while the window's event loop keeps running, so the window repaints and its
// buttons answer. `tick` runs on the window's thread every 50 ms while the work runs (progress
// bars read the work's atomic counters there).
#include <functional>

namespace sheets_ui {

void RunWithEventLoop(const std::function<void()>& work, const std::function<void()>& tick);

}  // namespace sheets_ui
