#pragma once
// Entry sequences of the run modes that show windows.
int RunWorkstation();
int RunAdministration();
int RunDynamicServer();
