#pragma once
// Small helpers for combo boxes: their entries as a list, and entries kept as the history of the
// texts typed into the box (the search boxes of the class trees): the newest first, each once.
#include <QStringList>

class QComboBox;

// The box's entries in order.
QStringList ComboItems(const QComboBox* box);

// Puts the box's trimmed text first among its entries when it is not one yet, keeping it as the
// box's text and raising none of the box's signals; true when it was added.
bool KeepTextInHistory(QComboBox* box);
