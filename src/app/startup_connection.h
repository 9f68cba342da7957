#pragma once
// The connection steps of the workstation's start: the profile manager and the connect dialog.
class QWidget;

// Shows the connection-profile manager; true when the user chose a profile (now in [Database]).
bool ChooseConnectionProfile(QWidget* parent);
// Shows the connect dialog; true when the user confirmed settings (written to [Database]).
bool EditConnection(QWidget* parent);
