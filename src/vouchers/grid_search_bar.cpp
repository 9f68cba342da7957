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
    m_searchLabel = new QLabel(QStringLiteral("查找："), this);
    m_searchLabel->setObjectName(QStringLiteral("lbSearch"));
    m_searchTextEdit = new QLineEdit(this);
    m_searchTextEdit->setObjectName(QStringLiteral("edtSearchText"));
    m_searchTextEdit->setMinimumWidth(160);
    m_searchLabel->setBuddy(m_searchTextEdit);
    m_nextButton = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("下一个(&N)"), this);
    m_nextButton->setObjectName(QStringLiteral("btnNext"));
    m_priorButton = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("上一个(&P)"), this);
    m_priorButton->setObjectName(QStringLiteral("btnPrior"));
    for (QPushButton* b : {m_nextButton, m_priorButton}) {
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        b->setEnabled(false);
    }
    m_caseSensitiveCheck = new QCheckBox(QStringLiteral("区分大小写"), this);
    m_caseSensitiveCheck->setObjectName(QStringLiteral("chkCaseSensetive"));
    m_caseSensitiveCheck->setFocusPolicy(Qt::NoFocus);
    m_resultIcon = new QLabel(this);
    m_resultIcon->setObjectName(QStringLiteral("imgSearchResult"));
    const int icon = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    m_resultIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(icon, icon));
    m_resultNote = new QLabel(this);
    m_resultNote->setObjectName(QStringLiteral("lbSearchResultDesc"));
    m_resultIcon->hide();
    m_resultNote->hide();
    m_hideButton = new QToolButton(this);
    m_hideButton->setObjectName(QStringLiteral("btnHideSearch"));
    m_hideButton->setText(QStringLiteral("x"));
    m_hideButton->setAutoRaise(true);
    m_hideButton->setFocusPolicy(Qt::NoFocus);

    row->addWidget(m_searchLabel);
    row->addWidget(m_searchTextEdit);
    row->addWidget(m_nextButton);
    row->addWidget(m_priorButton);
    row->addWidget(m_caseSensitiveCheck);
    row->addWidget(m_resultIcon);
    row->addWidget(m_resultNote);
    row->addStretch(1);
    row->addWidget(m_hideButton);

    connect(m_searchTextEdit, &QLineEdit::textChanged, this, &TGridSearchBar::textChanged);
    connect(m_nextButton, &QPushButton::clicked, this, &TGridSearchBar::FindNext);
    connect(m_priorButton, &QPushButton::clicked, this, &TGridSearchBar::FindPrior);
    connect(m_hideButton, &QToolButton::clicked, this, &QWidget::hide);
    m_searchTextEdit->installEventFilter(this);
    hide();
}

void TGridSearchBar::Start()
{
    show();
    m_searchTextEdit->setFocus();
    m_searchTextEdit->selectAll();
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
    if (watched == m_searchTextEdit && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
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
    const bool any = !m_searchTextEdit->text().isEmpty();
    m_nextButton->setEnabled(any);
    m_priorButton->setEnabled(any);
    if (!any) {
        setNotFound(false);
        m_resultIcon->hide();
        m_resultNote->hide();
    }
}

void TGridSearchBar::showNote(const QString& text)
{
    m_resultNote->setText(text);
    m_resultIcon->setVisible(!text.isEmpty());
    m_resultNote->setVisible(!text.isEmpty());
}

void TGridSearchBar::setNotFound(bool on)
{
    m_notFound = on;
    // Red with white text while nothing is found; the edit's own colours otherwise.
    m_searchTextEdit->setStyleSheet(on ? QStringLiteral("QLineEdit { background: #d00000; color: white; }") : QString());
}

bool TGridSearchBar::find(bool forward)
{
    const QString text = m_searchTextEdit->text();
    if (text.isEmpty())
        return false;
    // What the operator cannot see is not searched: hidden columns and masked prices.
    QList<int> skip;
    for (int c = 0; c < m_grid->colCount(); ++c)
        if (m_grid->colWidth(c) < 0 || !m_grid->column(c).PasswordChar.isNull())
            skip.append(c);
    const GridSearchResult r = FindInGrid(*m_grid, m_grid->currentCol(), m_grid->currentRow(), text, forward,
                                          m_caseSensitiveCheck->isChecked(), skip);
    if (!r.found) {
        setNotFound(true);
        showNote(TextByKey(QStringLiteral("NotFound")));
        m_searchTextEdit->setFocus();
        m_searchTextEdit->selectAll();
        QApplication::beep();
        return false;
    }
    setNotFound(false);
    QString note;
    if (r.wrapped)
        note = forward ? TextByKey(QStringLiteral("EndOfGrid")) : TextByKey(QStringLiteral("BeginOfGrid"));
    showNote(note);
    m_grid->setCurrentCell(r.col, r.row);
    m_grid->setFocus();
    return true;
}
