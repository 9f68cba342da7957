#pragma once
// The dynamic server without a window (servers, systemd): the HTTP service and the registration
// run until SIGTERM or SIGINT; the log goes to standard error and the log folder.
// Needs a QCoreApplication; returns the process's exit code.
#include <QStringList>

int RunHeadlessServer();

// Whether "-dserver" runs without a window: asked for with --headless, or no display to show one.
bool DynamicServerIsHeadless(const QStringList& arguments);
