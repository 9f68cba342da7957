#pragma once
// The version of this build: the project's version and, when built from a git checkout, the
// commit it was built from ("0.1.0 (v0.1.0-12-gabc1234)"), shown by --version and the About box.
#include <QString>

QString SongdaVersion();

// Names the program for the desktop and the user's folders (~/.config/songda) and sets its
// version, the same in every run mode: the workstation, the console, the unattended backup and
// the headless service must find the same settings. Callable before the application object.
void SetProgramIdentity();
