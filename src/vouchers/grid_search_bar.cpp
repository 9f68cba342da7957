/*
 * Search bar over a TImpStringgrid. The constructor builds it hidden, Start shows it, and typing,
 * Enter and the Next and Prior buttons drive it. Every search goes through find, which leaves out
 * the columns the operator cannot see, asks FindInGrid for a matching cell from the grid's current
 * cell, and then either moves the grid there or turns the text red and beeps. The red colours and
 * the note stay in place until the next search or until the text is emptied. Escape hides the bar
 * and gives the focus back to the grid.
 */
#include "vouchers/grid_search_bar.h"

#include "core/texts.h"
#include "shell/imp_stringgrid.h"
#include "vouchers/line_grid_tools.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

TGridSearchBar::TGridSearchBar(TImpStringgrid* grid, QWidget* parent) : QWidget(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("PanelSerchGrid"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(4);
    lbSearch = new QLabel(QStringLiteral("查找："), this);
    lbSearch->setObjectName(QStringLiteral("lbSearch"));
    edtSearchText = new QLineEdit(this);
    edtSearchText->setObjectName(QStringLiteral("edtSearchText"));
    edtSearchText->setMinimumWidth(160);
    lbSearch->setBuddy(edtSearchText);
    btnNext = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("下一个(&N)"), this);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnPrior = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("上一个(&P)"), this);
    btnPrior->setObjectName(QStringLiteral("btnPrior"));
    // The buttons never take the focus, so clicking Next leaves the caret in the text. With
    // autoDefault off they do not become the default button of a surrounding dialog.
    for (QPushButton* b : {btnNext, btnPrior}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        // The buttons start disabled because the text starts empty; textChanged enables them.
        b->setEnabled(false);
    }
    chkCaseSensetive = new QCheckBox(QStringLiteral("区分大小写"), this);
    chkCaseSensetive->setObjectName(QStringLiteral("chkCaseSensetive"));
    chkCaseSensetive->setFocusPolicy(Qt::NoFocus);
    imgSearchResult = new QLabel(this);
    imgSearchResult->setObjectName(QStringLiteral("imgSearchResult"));
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    imgSearchResult->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(icon, icon));
    lbSearchResultDesc = new QLabel(this);
    lbSearchResultDesc->setObjectName(QStringLiteral("lbSearchResultDesc"));
    imgSearchResult->hide();
    lbSearchResultDesc->hide();
    btnHideSearch = new QToolButton(this);
    btnHideSearch->setObjectName(QStringLiteral("btnHideSearch"));
    btnHideSearch->setText(QStringLiteral("x"));
    btnHideSearch->setAutoRaise(true);
    btnHideSearch->setFocusPolicy(Qt::NoFocus);

    row->addWidget(lbSearch);
    row->addWidget(edtSearchText);
    row->addWidget(btnNext);
    row->addWidget(btnPrior);
    row->addWidget(chkCaseSensetive);
    row->addWidget(imgSearchResult);
    row->addWidget(lbSearchResultDesc);
    row->addStretch(1);
    row->addWidget(btnHideSearch);

    connect(edtSearchText, &QLineEdit::textChanged, this, &TGridSearchBar::textChanged);
    connect(btnNext, &QPushButton::clicked, this, &TGridSearchBar::FindNext);
    connect(btnPrior, &QPushButton::clicked, this, &TGridSearchBar::FindPrior);
    connect(btnHideSearch, &QToolButton::clicked, this, &QWidget::hide);
    // The filter lets Enter and Escape reach eventFilter before the line edit handles them.
    edtSearchText->installEventFilter(this);
    // The bar starts hidden; Start is what shows it.
    hide();
}

void TGridSearchBar::Start()
{
    show();
    edtSearchText->setFocus();
    edtSearchText->selectAll();
}

bool TGridSearchBar::FindNext()
{
    return find(true);
}

bool TGridSearchBar::FindPrior()
{
    return find(false);
}

bool TGridSearchBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtSearchText && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad modifier is masked out so that Enter on the numeric keypad counts as a plain
        // Enter; Shift+Enter or Ctrl+Enter pass through unhandled.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            FindNext();
            return true;
        }
        // Escape closes the bar, not the window around it.
        if (key->key() == Qt::Key_Escape && mods == Qt::NoModifier) {
            hide();
            m_grid->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TGridSearchBar::textChanged()
{
    // A non-empty change leaves the last result's colours and note on screen. Only an empty text
    // clears them.
    const bool any = !edtSearchText->text().isEmpty();
    btnNext->setEnabled(any);
    btnPrior->setEnabled(any);
    if (!any) {
        setNotFound(false);
        imgSearchResult->hide();
        lbSearchResultDesc->hide();
    }
}

void TGridSearchBar::showNote(const QString& text)
{
    lbSearchResultDesc->setText(text);
    // An empty note hides both the icon and the label, so a found match without wrapping leaves
    // nothing shown.
    imgSearchResult->setVisible(!text.isEmpty());
    lbSearchResultDesc->setVisible(!text.isEmpty());
}

void TGridSearchBar::setNotFound(bool on)
{
    // m_notFound is what notFoundShown reports; it changes only together with the style sheet
    // below.
    m_notFound = on;
    // Red with white text while nothing is found; the edit's own colours otherwise.
    edtSearchText->setStyleSheet(on ? QStringLiteral("QLineEdit { background: #d00000; color: white; }") : QString());
}

bool TGridSearchBar::find(bool forward)
{
    const QString text = edtSearchText->text();
    if (text.isEmpty())
        return false;
    // What the operator cannot see is not searched: hidden columns and masked prices.
    QList<int> skip;
    for (int c = 0; c < m_grid->colCount(); ++c)
        if (m_grid->colWidth(c) < 0 || !m_grid->column(c).PasswordChar.isNull())
            skip.append(c);
    // The search starts from the grid's current cell and column, with the case option taken from
    // the check box. The result gives found, wrapped and the cell's column and row.
    const GridSearchResult r = FindInGrid(*m_grid, m_grid->currentCol(), m_grid->currentRow(), text, forward,
                                          chkCaseSensetive->isChecked(), skip);
    // The text keeps the focus and is all selected, so the next keystroke replaces the failed
    // search text.
    if (!r.found) {
        setNotFound(true);
        showNote(TextByKey(QStringLiteral("NotFound")));
        edtSearchText->setFocus();
        edtSearchText->selectAll();
        QApplication::beep();
        return false;
    }
    setNotFound(false);
    QString note;
    // wrapped means the search ran past the grid's end (forward) or its beginning (backward)
    // before matching. The note says which one; without wrapping the note is emptied.
    if (r.wrapped)
        note = forward ? TextByKey(QStringLiteral("EndOfGrid")) : TextByKey(QStringLiteral("BeginOfGrid"));
    showNote(note);
    m_grid->setCurrentCell(r.col, r.row);
    // The focus moves to the grid, so a following Enter no longer reaches this bar's eventFilter.
    m_grid->setFocus();
    return true;
}
