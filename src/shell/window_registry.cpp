/*
 * Holds one process-wide map from action name to window entry; registering a name again replaces
 * its entry.
 */
#include "shell/window_registry.h"

#include <QHash>

namespace {
QHash<QString, WindowEntry>& registry()
{
    static QHash<QString, WindowEntry> entries;
    return entries;
}
}  // namespace

void RegisterWindow(const QString& actionName, WindowEntry entry)
{
    registry().insert(actionName, std::move(entry));
}

const WindowEntry* FindWindow(const QString& actionName)
{
    auto it = registry().constFind(actionName);
    // Points into the map, so a later RegisterWindow may invalidate it.
    return it == registry().constEnd() ? nullptr : &it.value();
}
