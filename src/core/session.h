#pragma once
// State of the running session shared by the workstation's parts.
#include <QDateTime>

// The business date-time: set at connect, chosen at login, advanced by the main window's timer.
QDateTime& BusinessDate();
