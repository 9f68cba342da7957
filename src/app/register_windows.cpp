#include "app/register_windows.h"

#include "shell/window_registry.h"

void RegisterWindows()
{
    // Filled as the subsystems' windows arrive.
}
