/*
 * Finds the widgets under a root window whose text would show cut off, so a test can fail on
 * clipped texts. A single loop walks every descendant widget and skips the hidden ones and those
 * Qt names for its own use. For each label, spin box, combo box, line edit or button it works out
 * the width the shown text needs, and it ignores every other kind of widget. When a widget is
 * narrower than that width, it adds a line with the widget's name, its actual width and the width
 * needed.
 */
#include "support/widget_checks.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>

namespace testenv {

QStringList TextsCutShort(const QWidget* root)
{
    QStringList cut;
    // findChildren searches recursively by default, so widgets nested inside group boxes and
    // layouts are checked too.
    for (QWidget* w : root->findChildren<QWidget*>()) {
        // isVisibleTo(root) asks about visibility relative to root, so the check also works on a
        // window that has not been shown on screen.
        if (!w->isVisibleTo(root) || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        int needed = 0;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A word-wrapped label reflows onto more lines instead of clipping, and an empty text
            // cannot be cut, so neither has a width to compare against.
            if (label->wordWrap() || label->text().isEmpty())
                continue;
            needed = label->sizeHint().width();
        } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) {
            needed = spin->sizeHint().width();  // date and time boxes: their whole display format
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            // The option is filled as the combo would paint itself, so that the style adds its own
            // frame, arrow and padding around the bare text width.
            QStyleOptionComboBox option;
            option.initFrom(combo);
            option.editable = combo->isEditable();
            option.currentText = combo->currentText();
            int content = combo->fontMetrics().horizontalAdvance(combo->currentText());
            // When the current item has an icon, its width and a gap of 4 pixels are added to the
            // text width before the style adds its parts.
            if (!combo->itemIcon(combo->currentIndex()).isNull())
                content += combo->iconSize().width() + 4;
            needed = combo->style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(content, 1), combo).width();
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // Password and other masked echo modes are skipped. The edit inside a combo or spin
            // box is skipped as well, because its owner is measured in its own branch.
            if (edit->echoMode() != QLineEdit::Normal || qobject_cast<QComboBox*>(edit->parentWidget())
                || qobject_cast<QAbstractSpinBox*>(edit->parentWidget()))
                continue;
            // A selector box holds "code - name" of any length and shows it from its start: its
            // code must show whole.
            const QString text = edit->inherits("TSelectorEdit") ? edit->text().section(QStringLiteral(" - "), 0, 0) : edit->text();
            QStyleOptionFrame option;
            option.initFrom(edit);
            option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
            // QMargins addition sums each side separately, so both the text margins and the
            // contents margins count toward the left and right space.
            const QMargins margins = edit->textMargins() + edit->contentsMargins();
            const int content = edit->fontMetrics().horizontalAdvance(text) + 4 + margins.left() + margins.right();
            needed = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(content, 1), edit).width();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (button->text().isEmpty())
                continue;
            // minimumSizeHint is used instead of sizeHint, so a button is flagged only when even
            // its smallest layout size does not fit.
            needed = button->minimumSizeHint().width();
        } else {
            continue;
        }
        // A widget with no object name is reported by its class name, for example "QPushButton
        // 60<75".
        if (w->width() < needed)
            cut << QStringLiteral("%1 %2<%3").arg(w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                                                            : w->objectName())
                       .arg(w->width())
                       .arg(needed);
    }
    // The list is empty when every checked text fits.
    return cut;
}

}  // namespace testenv
