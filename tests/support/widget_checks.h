#pragma once
// Checks on rendered windows that a person would notice: texts cut short.
#include <QStringList>

class QWidget;

namespace testenv {

// The visible labels, buttons and boxes below `root` that are narrower than
// their text, each as "name width<needed"; empty when every text shows whole. Word-wrapped labels
// and masked edits are left out; a selector box only needs its code to show.
QStringList TextsCutShort(const QWidget* root);

}  // namespace testenv
