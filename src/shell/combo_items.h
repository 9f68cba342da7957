#pragma once
// Small helpers for combo boxes: their entries as a list, and entries kept as the history of the
// texts typed into the box (the search boxes of the class trees): the newest first, each once.
#include <QStringList>

#include <functional>

class QComboBox;

// The box's entries in order.
QStringList ComboItems(const QComboBox* box);

// Puts the box's trimmed text first among its entries when it is not one yet, keeping it as the
// box's text and raising none of the box's signals; true when it was added.
bool KeepTextInHistory(QComboBox* box);

// Pause after a typed key before the box's search runs.
constexpr int kSearchPauseMs = 250;

// Calls `search` with the box's text as it changes: a text the program sets or an entry chosen from
// the box's list at once; while the operator works in the box (typing, or the box completing a
// typed start from its history) after a pause of kSearchPauseMs (every key would otherwise run
// the search and the list's query again, slow over a distant server); a text still waiting at
// once on Return or when the focus moves on within the window. A box no longer shown searches no
// more.
void FollowTextAsTyped(QComboBox* box, std::function<void(const QString&)> search);
