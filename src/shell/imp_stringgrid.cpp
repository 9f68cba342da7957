/*
 * Turns a QTableWidget into a grid whose row 0 is the column titles, kept in per-column TImpColumn
 * records and the horizontal header, while grid rows 1 and up map to table rows 0 and up. Fixed
 * columns are painted as header sections and never become current. Any editable cell that becomes
 * current gets an ImpInplaceEdit from the delegate, optionally with an ellipsis button or a
 * drop-down fed by one TPopupListbox that the grid owns. The delegate's event filter turns Enter,
 * Tab and edge arrows into a commit followed by moveToEditableCell. After changing a TImpColumn,
 * columnChanged must run so the header and any open editor follow it.
 */
#include "shell/imp_stringgrid.h"

#include "core/texts.h"
#include "shell/column_width.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <utility>

namespace {

constexpr int kDefaultRowHeight = 22;
constexpr int kMinRowHeight = 10;
constexpr int kDefaultColWidth = 64;
// Upper bound, in pixels, for the width growColumn gives a column.
constexpr int kMaxAutoWidth = 400;
// A typing pause longer than this, in milliseconds, starts the pick list's prefix search again
// from the new character.
constexpr int kSearchPauseMs = 2000;
constexpr int kMaxSearchLength = 32;
// Background of columns that SetColumnReadOnly marks with colourIt.
const QColor kMoneyGreen(0xC0, 0xDC, 0xC0);

// Milliseconds since the first call: the function-static timer starts lazily on that first call.
// It is the pick list's default clock.
qint64 monotonicMs()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}


bool isEnterKey(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// The in-place editor: a line edit, with a button at the right edge for ellipsis and pick-list
// columns. It edits one cell; the grid's delegate routes its navigation keys.

class ImpInplaceEdit : public QLineEdit {
    Q_OBJECT
public:
    // col and row are grid coordinates: row 1 is the first data row, since createEditor passes the
    // table row plus one.
    ImpInplaceEdit(TImpStringgrid* grid, ImpGridDelegate* delegate, QWidget* parent, int col, int row);
    // Closes the list without accepting, so neither the shared list nor the application-wide event
    // filter outlives the editor.
    ~ImpInplaceEdit() override;

    int col() const { return m_col; }
    int row() const { return m_row; }
    ButtonStyle buttonStyle() const { return m_style; }
    // True only while the grid's shared list is visible and this editor is the grid's latest one;
    // a stale editor never counts as owning the list.
    bool listOpen() const;
    // Does nothing unless the column is a pick-list column and the list is closed.
    void openList();
    // Hides the list; with `accept` the selected item becomes the editor's and the cell's text.
    void closeList(bool accept);
    // The caret stands at the left (right) end, or the whole text is selected: an arrow key
    // leaves the cell instead of moving the caret.
    bool atLeftSide() const;
    bool atRightSide() const;

    bool loaded = false;  // the cell's text was put in once
    // The focus went only to the window of the open list and comes back: not a real loss.
    bool focusLent = false;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeButton();
    bool buttonEvent(QEvent* event);

    // The column's settings are read through this pointer on every focus-in and list action, not
    // only at creation.
    TImpStringgrid* m_grid;
    ImpGridDelegate* m_delegate;
    int m_col;
    int m_row;
    ButtonStyle m_style;
    // Stays null for columns whose button style is cbsNone, which every button path checks for.
    QToolButton* m_button = nullptr;
    // Whether this editor has the application-wide filter installed; openList sets it and
    // closeList always clears it, even when the list is already closed.
    bool m_watchingApp = false;
};

// Paints the cells (fixed columns with the header look, masked columns with password
// characters, column fonts, colours and alignments) and provides the in-place editor.
class ImpGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The grid is the parent, so the delegate goes with the grid.
    explicit ImpGridDelegate(TImpStringgrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // Emitting commitData makes the view call setModelData for this editor, which writes the cell.
    void commit(ImpInplaceEdit* editor) { Q_EMIT commitData(editor); }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    // Returns true when the key was consumed and must not reach the editor.
    bool editorKey(ImpInplaceEdit* editor, QKeyEvent* event);
    bool escapeLeavesTheGrid(ImpInplaceEdit* editor, QKeyEvent* event) const;
    TImpStringgrid* m_grid;
};

// ---------------------------------------------------------------------------------------------

TPopupListbox::TPopupListbox(QWidget* owner) : QListWidget(owner)
{
    // A frameless, always-on-top tool window that refuses focus, so the caret and the typing stay
    // in the cell editor while the list shows.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setViewportMargins(1, 1, 1, 1);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setMouseTracking(true);
    // clock is a replaceable time source; keyFromEditor falls back to monotonicMs if it is empty.
    clock = monotonicMs;
    hide();
}

int TPopupListbox::itemHeight() const
{
    // One line of the list's font; openList gives every item this height.
    return QFontMetrics(font()).height();
}

// Forgets the typed prefix and its time, so the next character starts a fresh search.
void TPopupListbox::resetSearch()
{
    m_searchText.clear();
    m_haveKeyTime = false;
}

// Receives the keys the editor forwards while the list is open. Navigation keys use the list
// widget's own handling, Backspace and Escape drop the typed prefix, and a printable character
// extends the prefix and jumps to the first matching item.
void TPopupListbox::keyFromEditor(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        QListWidget::keyPressEvent(event);
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
        m_searchText.clear();
        return;
    default:
        break;
    }
    const QString typed = event->text();
    if (typed.isEmpty() || !typed.at(0).isPrint())
        return;
    const qint64 now = clock ? clock() : monotonicMs();
    // Example: "b" then "r" within 2000 ms searches "br"; "r" after a longer pause searches "r"
    // alone.
    if (!m_haveKeyTime || now - m_lastKeyTime > kSearchPauseMs)
        m_searchText.clear();
    m_lastKeyTime = now;
    m_haveKeyTime = true;
    // The prefix is capped at 32 characters.
    m_searchText = QString(m_searchText + typed).left(kMaxSearchLength);
    // Selects the first item whose text starts with the prefix, ignoring case; with no match the
    // current row stays as it was.
    for (int i = 0; i < count(); ++i) {
        if (item(i)->text().startsWith(m_searchText, Qt::CaseInsensitive)) {
            setCurrentRow(i);
            scrollToItem(item(i));
            break;
        }
    }
}

bool TPopupListbox::event(QEvent* event)
{
    // Where the window system activates a shown tool window anyway, hand the activation back at
    // once: the typing belongs in the cell editor.
    if (event->type() == QEvent::WindowActivate && parentWidget() && parentWidget()->window() != this)
        parentWidget()->window()->activateWindow();
    return QListWidget::event(event);
}

// A left release picks the item under the pointer when it falls inside the viewport.
// mouseReleased(inside) then reaches pickListReleased, which closes the list and accepts only when
// inside is true.
void TPopupListbox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QListWidget::mouseReleaseEvent(event);
        return;
    }
    // The test uses the viewport rectangle, so a release over the frame or outside the list
    // reports false.
    const bool inside = viewport()->rect().contains(event->position().toPoint());
    if (inside) {
        if (QListWidgetItem* under = itemAt(event->position().toPoint()))
            setCurrentItem(under);
    }
    event->accept();
    Q_EMIT mouseReleased(inside);
}

// ---------------------------------------------------------------------------------------------

ImpInplaceEdit::ImpInplaceEdit(TImpStringgrid* grid, ImpGridDelegate* delegate, QWidget* parent, int col, int row)
    : QLineEdit(parent), m_grid(grid), m_delegate(delegate), m_col(col), m_row(row), m_style(grid->column(col).buttonStyle)
{
    // The editor takes the column's font, alignment and button style at creation; columnChanged
    // replaces the editor when those change.
    const TImpColumn& column = grid->column(col);
    setFrame(false);
    setFont(column.Font);
    setAlignment(column.Alignment | Qt::AlignVCenter);
    setEchoMode(column.PasswordChar.isNull() ? QLineEdit::Normal : QLineEdit::Password);
    if (m_style != ButtonStyle::cbsNone) {
        m_button = new QToolButton(this);
        m_button->setFocusPolicy(Qt::NoFocus);
        m_button->setCursor(Qt::ArrowCursor);
        m_button->setAutoRaise(false);
        if (m_style == ButtonStyle::cbsEllipsis) {
            // The ellipsis button has no list: a click only emits the grid's OnEditButtonClick.
            m_button->setText(QStringLiteral("\u2026"));
            connect(m_button, &QToolButton::clicked, m_grid, [this] { Q_EMIT m_grid->OnEditButtonClick(); });
        } else {
            // Pick-list buttons get no clicked connection; buttonEvent handles their presses
            // through the event filter.
            m_button->setArrowType(Qt::DownArrow);
        }
        // Every mouse event on the button passes through buttonEvent first.
        m_button->installEventFilter(this);
        placeButton();
    }
}

ImpInplaceEdit::~ImpInplaceEdit()
{
    closeList(false);
}

void ImpInplaceEdit::placeButton()
{
    if (!m_button)
        return;
    // The button is as wide as a scroll bar and fills the editor's height at its right edge; the
    // text margin keeps typed text from running under it.
    const int w = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_button->setGeometry(width() - w, 0, w, height());
    setTextMargins(0, 0, w, 0);
}

void ImpInplaceEdit::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    placeButton();
}

void ImpInplaceEdit::focusInEvent(QFocusEvent* event)
{
    // The echo mode is set again on every focus-in, so it follows a password character set on the
    // column after creation.
    setEchoMode(m_grid->column(m_col).PasswordChar.isNull() ? QLineEdit::Normal : QLineEdit::Password);
    QLineEdit::focusInEvent(event);
    // A focus that returns from the list's window does not count as entering the cell, so
    // OnCellGotFocus is not raised a second time.
    if (focusLent) {
        focusLent = false;
        return;
    }
    Q_EMIT m_grid->OnCellGotFocus(m_col, m_row);
}

void ImpInplaceEdit::focusOutEvent(QFocusEvent* event)
{
    // Recorded before the base handler runs: when the focus goes from the editor to the grid, the
    // grid's focusInEvent takes its cheaper repaint path.
    m_grid->m_focusFromEditor = QApplication::focusWidget() == m_grid;
    // Losing focus always drops an open list without taking its selection.
    closeList(false);
    QLineEdit::focusOutEvent(event);
    // A window that is going away (closed, or destroyed while shown) takes the focus with it; its
    // form may be half gone already, so the cell's leave handlers do not run then.
    if (event->reason() == Qt::ActiveWindowFocusReason && window()->isHidden())
        return;
    Q_EMIT m_grid->OnCellLostFocus(m_col, m_row);
}

void ImpInplaceEdit::hideEvent(QHideEvent* event)
{
    closeList(false);
    QLineEdit::hideEvent(event);
}

// Example: with text "abc", caret at 0 is the left side and caret at 3 the right side. A full
// selection counts as both sides; a partial selection counts as neither.
bool ImpInplaceEdit::atLeftSide() const
{
    if (!hasSelectedText())
        return cursorPosition() == 0;
    return selectionStart() == 0 && selectionEnd() == text().size();
}

bool ImpInplaceEdit::atRightSide() const
{
    if (!hasSelectedText())
        return cursorPosition() == text().size();
    return selectionStart() == 0 && selectionEnd() == text().size();
}

// Reads the grid's members directly, so it depends on m_editor being set by createEditor.
bool ImpInplaceEdit::listOpen() const
{
    return m_grid->m_pickList && m_grid->m_pickList->isVisible() && m_grid->m_editor == this;
}

void ImpInplaceEdit::openList()
{
    if (m_style != ButtonStyle::cbsPicklist || listOpen())
        return;
    TImpStringgrid* grid = m_grid;
    TPopupListbox* list = grid->ensurePickList();

    // The handler of OnPicklistDropdown receives a copy of the items and may replace them; the
    // result is stored back as the column's pick list.
    QStringList items = grid->column(m_col).PickList;
    Q_EMIT grid->OnPicklistDropdown(m_col, m_row, items);
    if (m_col >= grid->colCount())  // the handler removed columns
        return;
    grid->column(m_col).PickList = items;

    list->setFont(grid->font());
    QPalette palette = list->palette();
    palette.setColor(QPalette::Base, grid->palette().color(QPalette::Base));
    list->setPalette(palette);
    list->clear();
    list->addItems(items);
    const int itemHeight = list->itemHeight();
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setSizeHint(QSize(0, itemHeight));

    // The shown rows are the smaller of the item count and DropDownRows, with a negative
    // DropDownRows treated as 0. Example: 12 items and 8 drop-down rows show 8 rows; height = 8 ×
    // item height + 4 for the frame.
    const int rows = std::min<int>(int(items.size()), std::max(grid->column(m_col).DropDownRows, 0));
    const int height = rows * itemHeight + 4;

    // Starts with nothing selected, then preselects the first item that begins with the editor's
    // text, ignoring case; blank text preselects nothing.
    list->setCurrentRow(-1);
    list->clearSelection();
    if (!text().trimmed().isEmpty()) {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text().startsWith(text(), Qt::CaseInsensitive)) {
                list->setCurrentRow(i);
                break;
            }
        }
    }

    // Wide enough for the widest item with 10 pixels to spare (the items' own margins take some:
    // an item only just narrower than the editor would be cut short); room for the frame and,
    // with more items than rows shown, the scroll bar.
    const QFontMetrics metrics(list->font());
    // Example: a 120-pixel editor, 10 items in 8 rows and a 16-pixel scroll bar give chrome 20 and
    // a client width of at least 100. An item 130 pixels wide raises the client width to 140 and
    // the list to 160.
    const int chrome = 4 + (int(items.size()) > rows ? list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list) : 0);
    int clientWidth = width() - chrome;
    for (const QString& item : items)
        clientWidth = std::max(clientWidth, metrics.horizontalAdvance(item) + 10);
    const int listWidth = clientWidth + chrome;

    // The list opens under the editor unless its bottom would pass the bottom of the screen's
    // available area; then it opens above, ending at the editor's top.
    QPoint topLeft = mapToGlobal(QPoint(0, this->height()));
    const QScreen* screen = this->screen();
    if (screen && topLeft.y() + height > screen->availableGeometry().bottom() + 1)
        topLeft = mapToGlobal(QPoint(0, -height));
    list->setGeometry(topLeft.x(), topLeft.y(), listWidth, height);
    // Each opening starts with an empty search prefix.
    list->resetSearch();
    list->show();
    list->raise();
    if (list->currentItem())
        list->scrollToItem(list->currentItem());
    // The button stays pressed for as long as the list is open.
    if (m_button)
        m_button->setDown(true);
    // Installed once per opening, so eventFilter sees mouse presses anywhere in the application;
    // closeList removes it.
    if (!m_watchingApp) {
        qApp->installEventFilter(this);
        m_watchingApp = true;
    }
}

// Removes the application-wide filter first, even when the list is not open, so a stale filter
// never survives.
void ImpInplaceEdit::closeList(bool accept)
{
    if (m_watchingApp) {
        qApp->removeEventFilter(this);
        m_watchingApp = false;
    }
    if (!listOpen())
        return;
    TPopupListbox* list = m_grid->m_pickList;
    QString value;
    // The selection is read before hiding the list. Nothing is accepted when no row is current, or
    // when the column is read-only.
    const bool haveValue = list->currentRow() >= 0 && list->currentItem();
    if (haveValue)
        value = list->currentItem()->text();
    list->hide();
    if (m_button)
        m_button->setDown(false);
    if (accept && haveValue && !m_grid->column(m_col).ReadOnly) {
        // On accept, the text goes into the editor and CurrentValue, and commit writes it through
        // setModelData. selectAll leaves it selected, so typing replaces it.
        setText(value);
        m_grid->CurrentValue = value;
        m_delegate->commit(this);
        selectAll();
    }
}

// Serves two sources: the button, routed to buttonEvent, and the whole application while the list
// is open.
bool ImpInplaceEdit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_button)
        return buttonEvent(event);
    // While the list is open: a mouse press on any other control closes it without accepting.
    if (event->type() == QEvent::MouseButtonPress && listOpen()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        TPopupListbox* list = m_grid->m_pickList;
        // The list's own children, such as its viewport, count as part of the list, so scrolling
        // or picking in it does not close it.
        const bool ours = widget && (widget == this || widget == m_button || widget == list || list->isAncestorOf(widget));
        if (widget && !ours)
            closeList(false);
    }
    // Events seen application-wide are always passed on.
    return false;
}

// A true result swallows the event before the tool button sees it.
bool ImpInplaceEdit::buttonEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonDblClick:
        return true;  // a double click on the button does nothing
    case QEvent::MouseButtonPress:
        // Only a left press toggles a pick list; other buttons, and presses on ellipsis buttons,
        // reach the tool button as usual.
        if (m_style == ButtonStyle::cbsPicklist && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            if (listOpen())
                closeList(false);
            else
                openList();
            return true;
        }
        return false;
    case QEvent::MouseMove:
        // Dragging from the button into the list selects the item under the pointer.
        if (m_style == ButtonStyle::cbsPicklist && listOpen()) {
            TPopupListbox* list = m_grid->m_pickList;
            const QPoint at = list->viewport()->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            if (QListWidgetItem* under = list->itemAt(at); under && list->viewport()->rect().contains(at))
                list->setCurrentItem(under);
            return true;
        }
        return false;
    case QEvent::MouseButtonRelease:
        if (m_style == ButtonStyle::cbsPicklist) {
            if (listOpen()) {
                TPopupListbox* list = m_grid->m_pickList;
                const QPoint at = list->viewport()->mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
                // A release over the list's viewport accepts the item under the pointer through
                // pickListReleased. A release elsewhere leaves the list open for a click inside
                // it.
                if (list->viewport()->rect().contains(at))
                    m_grid->pickListReleased(true);
                else if (m_button)
                    m_button->setDown(true);  // still open: keep the button pressed
            }
            // Pick-list buttons swallow every release, so the tool button never emits clicked for
            // them.
            return true;
        }
        return false;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------

QWidget* ImpGridDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const
{
    // Returning nullptr for fixed, hidden or read-only columns means no editor opens there.
    const int col = index.column();
    if (!m_grid->isColumnEditable(col))
        return nullptr;
    auto* editor = new ImpInplaceEdit(m_grid, const_cast<ImpGridDelegate*>(this), parent, col, index.row() + 1);
    // The grid keeps only the newest editor; listOpen, columnChanged and openPickList all go
    // through this pointer.
    m_grid->m_editor = editor;
    return editor;
}

void ImpGridDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* edit = qobject_cast<ImpInplaceEdit*>(editor);
    if (!edit)
        return;
    // First the cell's text, all selected; later only a cell changed by code updates the editor.
    const QString text = index.data(Qt::EditRole).toString();
    if (!edit->loaded) {
        edit->loaded = true;
        edit->setText(text);
        edit->selectAll();
    } else if (edit->text() != text) {
        // A value the program fills in (the default quantity of a new line, ...) before the operator
        // has typed stays selected, so typing replaces it instead of appending to it.
        const bool untouched = !edit->isModified();
        edit->setText(text);
        if (untouched)
            edit->selectAll();
    }
}

void ImpGridDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = qobject_cast<ImpInplaceEdit*>(editor);
    if (!edit)
        return;
    // The cell is written only when the text differs, so an unchanged commit raises no cellChanged
    // and leaves ImpCellItem::previous as it was.
    if (model->data(index, Qt::EditRole).toString() != edit->text())
        model->setData(index, edit->text(), Qt::EditRole);
    // Each commit can widen the column to fit the committed text when auto width is on.
    m_grid->growColumn(index.column(), edit->text(), m_grid->column(index.column()).Font);
}

void ImpGridDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The editor covers exactly the cell's rectangle.
    editor->setGeometry(option.rect);
}

// Applies the column's font, alignment, background and text colour on top of the default style
// options.
void ImpGridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const int col = index.column();
    if (col < 0 || col >= m_grid->colCount())
        return;
    const TImpColumn& column = m_grid->column(col);
    option->font = column.Font;
    option->fontMetrics = QFontMetrics(column.Font);
    option->displayAlignment = column.Alignment | Qt::AlignVCenter;
    if (column.Color.isValid())
        option->backgroundBrush = column.Color;
    if (column.FontColor.isValid()) {
        option->palette.setColor(QPalette::Text, column.FontColor);
        option->palette.setColor(QPalette::WindowText, column.FontColor);
    }
    // Shows as many password characters as the text has. Example: "1234" with '*' shows "****".
    if (!column.PasswordChar.isNull())
        option->text = QString(option->text.size(), column.PasswordChar);
}

void ImpGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const int col = index.column();
    // Data columns use the default painting; only fixed columns are drawn as header sections.
    if (col >= m_grid->fixedCols()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Fixed columns look like titles: a header section with the column's text.
    const TImpColumn& column = m_grid->column(col);
    QStyleOptionHeader header;
    header.initFrom(m_grid);
    header.rect = option.rect;
    header.state = QStyle::State_Enabled | QStyle::State_Raised;
    header.orientation = Qt::Vertical;
    header.position = QStyleOptionHeader::Middle;
    // The table row serves as the header section number.
    header.section = index.row();
    header.text = index.data(Qt::DisplayRole).toString();
    header.textAlignment = column.Alignment | Qt::AlignVCenter;
    header.fontMetrics = QFontMetrics(column.Title.Font);
    if (column.Title.Color.isValid())
        header.palette.setColor(QPalette::Button, column.Title.Color);
    painter->save();
    painter->setFont(column.Title.Font);
    // Drawn with the grid's style, so fixed cells match the real header.
    m_grid->style()->drawControl(QStyle::CE_Header, &header, painter, m_grid);
    painter->restore();
}

// Checks run in order: the editor's navigation keys, Escape with nothing to revert, focus lent to
// the list, and short-cut overrides; anything else goes to the base delegate.
bool ImpGridDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (auto* editor = qobject_cast<ImpInplaceEdit*>(object)) {
        if (event->type() == QEvent::KeyPress && editorKey(editor, static_cast<QKeyEvent*>(event)))
            return true;
        // Returning false here skips the base delegate's own Escape handling for this key, so the
        // key goes on to the editor and from there to the window.
        if (event->type() == QEvent::KeyPress && escapeLeavesTheGrid(editor, static_cast<QKeyEvent*>(event)))
            return false;
        // When activating the list's window takes the focus away, the focus-out is swallowed and
        // marked as lent, so neither the list nor the cell's lost-focus signal reacts.
        if (event->type() == QEvent::FocusOut && editor->listOpen()
            && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason
            && QApplication::activeWindow() == m_grid->m_pickList) {
            editor->focusLent = true;
            return true;
        }
        if (event->type() == QEvent::ShortcutOverride) {
            // Keys the editor acts on must reach it even where a window has a short cut for them.
            auto* key = static_cast<QKeyEvent*>(event);
            // Shift and keypad modifiers are ignored; Ctrl+Enter is claimed only by ellipsis
            // columns, which use it as the button.
            const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
            const bool enter = isEnterKey(key->key())
                && (mods == Qt::NoModifier
                    || (mods == Qt::ControlModifier && editor->buttonStyle() == ButtonStyle::cbsEllipsis));
            if (editor->listOpen() || enter) {
                event->accept();
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// Escape first drops what was typed into the cell; with nothing to drop it belongs to the window
// (its Exit key), since the editor of the current cell is always open and would otherwise keep it.
bool ImpGridDelegate::escapeLeavesTheGrid(ImpInplaceEdit* editor, QKeyEvent* event) const
{
    // Only a plain Escape counts, and only while the list is closed.
    if (event->key() != Qt::Key_Escape || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier
        || editor->listOpen())
        return false;
    // Example: if the stored cell holds "5" and the editor shows "5", Escape leaves the grid. If
    // the editor shows "7", it stays with the cell.
    return editor->text() == m_grid->cell(m_grid->currentCol(), m_grid->currentRow());
}

bool ImpGridDelegate::editorKey(ImpInplaceEdit* editor, QKeyEvent* event)
{
    const int key = event->key();
    // The keypad modifier is dropped, so the keypad's Enter and arrows behave like the main keys.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool alt = mods & Qt::AltModifier;

    // While the list is open, every key is consumed: Enter and Alt+Up or Alt+Down accept, Escape
    // cancels, and the rest drive the list's navigation and search.
    if (editor->listOpen()) {
        if (isEnterKey(key) && !alt)
            editor->closeList(true);
        else if (key == Qt::Key_Escape && !alt)
            editor->closeList(false);
        else if ((key == Qt::Key_Up || key == Qt::Key_Down) && alt)
            editor->closeList(true);
        else
            m_grid->m_pickList->keyFromEditor(event);
        return true;
    }
    // On a pick-list column with the list closed, Alt+Up or Alt+Down opens it.
    if (editor->buttonStyle() == ButtonStyle::cbsPicklist && (key == Qt::Key_Up || key == Qt::Key_Down) && alt) {
        editor->openList();
        return true;
    }
    if (editor->buttonStyle() == ButtonStyle::cbsEllipsis && isEnterKey(key) && mods == Qt::ControlModifier) {
        Q_EMIT m_grid->OnEditButtonClick();
        return true;
    }
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (mods & (Qt::AltModifier | Qt::ControlModifier)))
        return true;  // Alt+Tab and Ctrl+Tab do nothing in the cell
    // Enter and Shift+Enter both commit and move forward.
    if (isEnterKey(key) && (mods & ~Qt::ShiftModifier) == Qt::NoModifier) {
        commit(editor);
        m_grid->PerformNext();
        return true;
    }
    if (key == Qt::Key_Tab && !(mods & (Qt::AltModifier | Qt::ControlModifier))) {
        commit(editor);
        if (mods & Qt::ShiftModifier)
            m_grid->PerformPrior();
        else
            m_grid->PerformNext();
        return true;
    }
    if (key == Qt::Key_Backtab && !(mods & (Qt::AltModifier | Qt::ControlModifier))) {
        commit(editor);
        m_grid->PerformPrior();
        return true;
    }
    // Arrows leave the cell only at its edge, with the text committed first; otherwise they move
    // the caret.
    if (key == Qt::Key_Right && mods == Qt::NoModifier && editor->atRightSide()) {
        commit(editor);
        m_grid->PerformNext();
        return true;
    }
    if (key == Qt::Key_Left && mods == Qt::NoModifier && editor->atLeftSide()) {
        commit(editor);
        m_grid->PerformPrior();
        return true;
    }
    // Keys not handled here are left for the base delegate and the editor.
    return false;
}

// ---------------------------------------------------------------------------------------------

namespace {

// A data cell that remembers the text it held before its last change, whichever way the change
// came (the program's write, the editor's commit).
class ImpCellItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    // Returning this class keeps cells made from the grid's prototype as ImpCellItem.
    QTableWidgetItem* clone() const override { return new ImpCellItem(*this); }
    // Before a display or edit change, stores the current text. Example: changing "3" to "5"
    // leaves previous = "3"; writing "5" again makes previous "5".
    void setData(int role, const QVariant& value) override
    {
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            previous = text();
        QTableWidgetItem::setData(role, value);
    }
    QString previous;
};

}  // namespace

// Sets up the prototype, the delegate, single-cell selection and a hidden row header with fixed
// row heights.
TImpStringgrid::TImpStringgrid(QWidget* parent) : QTableWidget(parent)
{
    setItemPrototype(new ImpCellItem);
    m_delegate = new ImpGridDelegate(this);
    setItemDelegate(m_delegate);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // CurrentChanged among the triggers makes the editor open whenever an editable cell becomes
    // current.
    setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setSortingEnabled(false);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(kMinRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);
    horizontalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->setDefaultSectionSize(kDefaultColWidth);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    // Starts with 5 columns and 5 grid rows: the title row plus 4 table rows.
    setColCount(5);
    setRowCount(5);
}

TImpStringgrid::~TImpStringgrid()
{
    // The cell editors (the current one, and closed ones waiting for their deferred delete) close
    // their lists, reading the grid, when they go: they go before the grid's own parts.
    qDeleteAll(findChildren<ImpInplaceEdit*>());
    // The list's parent is the grid, but it is deleted here, after the editors that read it while
    // closing.
    delete m_pickList;
    m_pickList = nullptr;
}

int TImpStringgrid::colCount() const
{
    return QTableWidget::columnCount();
}

int TImpStringgrid::rowCount() const
{
    // The count includes the title row, so a table with 3 rows reports 4.
    return QTableWidget::rowCount() + 1;
}

void TImpStringgrid::setRowCount(int rows)
{
    // Values below 1 are treated as 1, the title row alone. Example: setRowCount(3) leaves 2 table
    // rows.
    QTableWidget::setRowCount(std::max(rows, 1) - 1);
}

// Negative counts become 0. Removed columns drop their records, new ones start with the grid's
// font and an empty header item, and the fixed count is clamped to the new total.
void TImpStringgrid::setColCount(int count)
{
    count = std::max(count, 0);
    const int old = colCount();
    QTableWidget::setColumnCount(count);
    while (m_columns.size() > count)
        m_columns.removeLast();
    for (int c = old; c < count; ++c) {
        TImpColumn column;
        column.Font = font();
        column.Title.Font = font();
        m_columns.append(column);
        // Without an item the header would show the column number.
        setHorizontalHeaderItem(c, new QTableWidgetItem(QString()));
        columnChanged(c);
    }
    m_fixedCols = std::min(m_fixedCols, count);
}

void TImpStringgrid::setFixedCols(int count)
{
    // Clamped to 0..colCount().
    m_fixedCols = std::clamp(count, 0, colCount());
    // A current cell that has become fixed is cleared, since fixed columns are never current.
    if (currentIndex().isValid() && currentIndex().column() < m_fixedCols)
        setCurrentIndex(QModelIndex());
    viewport()->update();
}

TImpColumn& TImpStringgrid::column(int col)
{
    // col must lie in 0..colCount()-1; the record is edited in place and shows only after
    // columnChanged.
    return m_columns[col];
}

const TImpColumn& TImpStringgrid::column(int col) const
{
    return m_columns.at(col);
}

// Copies the title settings into the header item, creating the item if it is missing. Out-of-range
// columns are ignored.
void TImpStringgrid::columnChanged(int col)
{
    if (col < 0 || col >= colCount())
        return;
    const TImpColumn& c = m_columns.at(col);
    QTableWidgetItem* header = horizontalHeaderItem(col);
    if (!header) {
        header = new QTableWidgetItem;
        setHorizontalHeaderItem(col, header);
    }
    header->setText(c.Title.Caption);
    header->setTextAlignment(c.Title.Alignment | Qt::AlignVCenter);
    header->setFont(c.Title.Font);
    header->setBackground(c.Title.Color.isValid() ? QBrush(c.Title.Color) : QBrush());
    header->setForeground(c.Title.FontColor.isValid() ? QBrush(c.Title.FontColor) : QBrush());
    if (m_editor && m_editor->col() == col) {
        // The open editor was made for the column as it was: replace it (or drop it when the
        // column no longer takes input).
        const QModelIndex index = currentIndex();
        // The open editor is committed before it closes, so typed text is kept. A new editor opens
        // only if the grid is visible and the column still takes input.
        commitData(m_editor);
        closeEditor(m_editor, QAbstractItemDelegate::NoHint);
        if (isVisible() && index.isValid() && isColumnEditable(col) && (editTriggers() & QAbstractItemView::CurrentChanged))
            edit(index, QAbstractItemView::CurrentChanged, nullptr);
    }
    // The header may widen the column when auto width is on.
    growColumn(col, c.Title.Caption, c.Title.Font);
    viewport()->update();
}

// Row 0 gives the title caption; out-of-range cells and cells with no item give an empty string.
QString TImpStringgrid::cell(int col, int row) const
{
    if (col < 0 || col >= colCount() || row < 0 || row >= rowCount())
        return QString();
    if (row == 0)
        return m_columns.at(col).Title.Caption;
    const QTableWidgetItem* it = item(row - 1, col);
    return it ? it->text() : QString();
}

// Also refreshes the open editor when it is on this cell, with the new text selected.
void TImpStringgrid::setCellAndEditor(int col, int row, const QString& text)
{
    setCell(col, row, text);
    QLineEdit* editor = inplaceEditor();
    if (editor && currentCol() == col && currentRow() == row) {
        editor->setText(text);
        editor->selectAll();
    }
}

// Row 0 writes the column's caption and header text. Out-of-range writes are ignored.
void TImpStringgrid::setCell(int col, int row, const QString& text)
{
    if (col < 0 || col >= colCount() || row < 0 || row >= rowCount())
        return;
    if (row == 0) {
        m_columns[col].Title.Caption = text;
        if (QTableWidgetItem* header = horizontalHeaderItem(col))
            header->setText(text);
        growColumn(col, text, m_columns.at(col).Title.Font);
        return;
    }
    // Writes from code raise no change signals: only the operator's edits do.
    const QSignalBlocker blocker(this);
    QTableWidgetItem* it = item(row - 1, col);
    // Writing empty text to a cell with no item creates none.
    if (it) {
        it->setText(text);
    } else if (!text.isEmpty()) {
        setItem(row - 1, col, new ImpCellItem(text));
    }
    if (m_autoColumnWidth && !text.isEmpty())
        growColumn(col, text, m_columns.at(col).Font);
}

// Returns the text a data cell held before its last change; cells with no item, or of another
// class, give an empty string.
QString TImpStringgrid::previousCell(int col, int row) const
{
    const auto* it = dynamic_cast<const ImpCellItem*>(item(row - 1, col));
    return it ? it->previous : QString();
}

// Registers a column whose special text is an entry, not a value. The cellChanged connection is
// made once, on the first registration. A later call for the same column replaces its entry.
void TImpStringgrid::setPickerEntry(int col, std::function<QString()> text, std::function<QString(int row)> valueOnEntry)
{
    if (m_pickerEntries.isEmpty())
        connect(this, &QTableWidget::cellChanged, this, [this](int tableRow, int col) {
            // Every edit passes here: the column is looked at before anything else.
            const auto entry = m_pickerEntries.constFind(col);
            const int row = tableRow + 1;
            if (entry == m_pickerEntries.constEnd() || cell(col, row) != entry->text())
                return;
            // valueOnEntry is asked at once, while the change is still fresh; only the revert
            // waits.
            const QString before = entry->valueOnEntry(row);
            // Deferred to the next event-loop turn so the edit's commit finishes first. The
            // column, the row and the entry's text are checked again because any of them may have
            // changed in the meantime.
            QTimer::singleShot(0, this, [this, col, row, before] {
                const auto still = m_pickerEntries.constFind(col);
                if (still == m_pickerEntries.constEnd() || row >= rowCount() || cell(col, row) != still->text())
                    return;
                // The entry's text is no value: the cell shows its value again before anything else.
                setCellAndEditor(col, row, before);
                Q_EMIT OnPickerEntry(col, row, before);
            });
        });
    m_pickerEntries.insert(col, {std::move(text), std::move(valueOnEntry)});
}

// Out-of-range columns report 0.
int TImpStringgrid::colWidth(int col) const
{
    if (col < 0 || col >= colCount())
        return 0;
    return ColumnWidthOrHidden(*this, col);
}

void TImpStringgrid::setColWidth(int col, int width)
{
    if (col < 0 || col >= colCount())
        return;
    SetColumnWidthOrHidden(*this, col, width);
}

int TImpStringgrid::defaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TImpStringgrid::setDefaultRowHeight(int height)
{
    // Heights below 10 are raised to 10.
    verticalHeader()->setDefaultSectionSize(std::max(height, kMinRowHeight));
}

// Turning auto width on widens every column to fit what it already holds; turning it off leaves
// the widths as they are.
void TImpStringgrid::setAutoColumnWidth(bool on)
{
    if (m_autoColumnWidth == on)
        return;
    m_autoColumnWidth = on;
    growAllColumns();
}

// Only ever widens: the needed width is the text plus two spaces, capped at 400. Example: text 80
// pixels wide in a 64-pixel column gets about 80 plus two spaces; a column already wider is left
// alone.
void TImpStringgrid::growColumn(int col, const QString& text, const QFont& font)
{
    if (!m_autoColumnWidth || col < 0 || col >= colCount() || isColumnHidden(col))
        return;
    const int wanted = std::min(kMaxAutoWidth, QFontMetrics(font).horizontalAdvance(QString(text + QStringLiteral("  "))));
    if (wanted > columnWidth(col))
        setColumnWidth(col, wanted);
}

// Fits each column to its caption in the title font and to every existing cell in the column font.
void TImpStringgrid::growAllColumns()
{
    if (!m_autoColumnWidth)
        return;
    for (int c = 0; c < colCount(); ++c) {
        growColumn(c, m_columns.at(c).Title.Caption, m_columns.at(c).Title.Font);
        for (int r = 1; r < rowCount(); ++r)
            if (const QTableWidgetItem* it = item(r - 1, c))
                growColumn(c, it->text(), m_columns.at(c).Font);
    }
}

int TImpStringgrid::currentCol() const
{
    const QModelIndex current = currentIndex();
    // With no current cell, this is the first non-fixed column, kept within the last column and 0
    // when there are none. Example: 5 columns with 1 fixed give 1; 2 columns with 2 fixed give 1.
    return current.isValid() ? current.column() : std::min(m_fixedCols, std::max(colCount() - 1, 0));
}

int TImpStringgrid::currentRow() const
{
    const QModelIndex current = currentIndex();
    // With no current cell the first data row is reported.
    return current.isValid() ? current.row() + 1 : 1;
}

void TImpStringgrid::setCurrentCell(int col, int row)
{
    // The title row and out-of-range cells are rejected, so the current cell is always a data
    // cell.
    if (col < 0 || col >= colCount() || row < 1 || row >= rowCount())
        return;
    setCurrentIndex(model()->index(row - 1, col));
}

bool TImpStringgrid::isColumnEditable(int col) const
{
    // Fixed, hidden and read-only columns take no input.
    return col >= m_fixedCols && col < colCount() && !isColumnHidden(col) && !m_columns.at(col).ReadOnly;
}

QLineEdit* TImpStringgrid::inplaceEditor() const
{
    return m_editor.data();
}

QString TImpStringgrid::shownText(int col, int row) const
{
    // Data cells of password columns come back masked at full length; the title row and other
    // columns come back as they are.
    const QString text = value(col, row);
    if (row < 1 || col < 0 || col >= colCount() || m_columns.at(col).PasswordChar.isNull())
        return text;
    return QString(text.size(), m_columns.at(col).PasswordChar);
}

void TImpStringgrid::InitGrid(const QStringList& captions, const QList<int>& editStyles, const QList<Qt::Alignment>& alignments)
{
    // Field names come from the text resource for the column key followed by '_', split on commas;
    // columns past the list keep their field names.
    const QStringList fieldNames = ParseCommaText(TextByKey(QString(SGColumnCommaTextIdent + u'_')));
    for (int i = 0; i < colCount(); ++i) {
        TImpColumn& c = m_columns[i];
        c.Title.Caption = captions.value(i);
        if (i < fieldNames.size())
            c.FieldName = fieldNames.at(i);
        const Qt::Alignment alignment = alignments.value(i, Qt::AlignLeft);
        c.Title.Alignment = alignment;
        c.Alignment = alignment;
        // 1 gives an ellipsis button, 2 a pick list; any other value leaves the column's button
        // style unchanged.
        switch (editStyles.value(i, 0)) {
        case 1:
            c.buttonStyle = ButtonStyle::cbsEllipsis;
            break;
        case 2:
            c.buttonStyle = ButtonStyle::cbsPicklist;
            break;
        default:
            break;
        }
        columnChanged(i);
    }
}

// Field names are matched first and captions second, both ignoring case; an empty name or no match
// gives -1.
int TImpStringgrid::ToColIndex(const QString& fieldName) const
{
    if (fieldName.isEmpty())
        return -1;
    for (int c = 0; c < colCount(); ++c)
        if (m_columns.at(c).FieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    for (int c = 0; c < colCount(); ++c)
        if (m_columns.at(c).Title.Caption.compare(fieldName, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

// Hides amounts by showing white text on white, masking it with '*' and making the column
// read-only; only the title stays black.
void TImpStringgrid::HideMoneyColumn(const QList<int>& cols)
{
    for (int col : cols) {
        if (col < 0 || col >= colCount())
            continue;
        TImpColumn& c = m_columns[col];
        c.Color = Qt::white;
        c.Title.FontColor = Qt::black;
        c.FontColor = Qt::white;
        c.PasswordChar = u'*';
        c.ReadOnly = true;
        columnChanged(col);
    }
}

// Out-of-range columns are skipped; colourIt adds the green background.
void TImpStringgrid::SetColumnReadOnly(const QList<int>& cols, bool colourIt)
{
    for (int col : cols) {
        if (col < 0 || col >= colCount())
            continue;
        m_columns[col].ReadOnly = true;
        if (colourIt)
            m_columns[col].Color = kMoneyGreen;
        columnChanged(col);
    }
}

// The search runs at most one lap over the columns: when no column but the current one takes
// input there is nowhere to go and the cell stays current. Past the last (first) column the search
// goes on at the other end, one row down (up) while there is a row to go to.
void TImpStringgrid::moveToEditableCell(int step)
{
    // Needs at least one data row and one column.
    if (rowCount() <= 1 || colCount() == 0)
        return;
    const int startCol = currentCol();
    bool elsewhere = false;
    // The search only starts if some column other than the current one takes input.
    for (int c = m_fixedCols; c < colCount(); ++c)
        if (c != startCol && isColumnEditable(c))
            elsewhere = true;
    if (!elsewhere)
        return;
    int col = startCol;
    int row = currentRow();
    // Example: 5 columns, 1 fixed, at column 4 of row 2, step +1: the column passes 4 and wraps to
    // column 1, with row 3 if it exists; on the last row it wraps within that row.
    for (int n = 0; n < colCount(); ++n) {
        col += step;
        if (col >= colCount()) {
            col = m_fixedCols;
            if (row + 1 < rowCount())
                ++row;
        } else if (col < m_fixedCols) {
            col = colCount() - 1;
            // Moving back wraps to the last column, going up one row but not above fixedRows().
            if (row > fixedRows())
                --row;
        }
        if (col != startCol && isColumnEditable(col)) {
            setCurrentCell(col, row);
            return;
        }
    }
}

void TImpStringgrid::PerformNext()
{
    moveToEditableCell(1);
}

void TImpStringgrid::PerformPrior()
{
    moveToEditableCell(-1);
}

// One list per grid, created on first use and shared by all its editors; its releases go to
// pickListReleased.
TPopupListbox* TImpStringgrid::ensurePickList()
{
    if (!m_pickList) {
        m_pickList = new TPopupListbox(this);
        connect(m_pickList, &TPopupListbox::mouseReleased, this, &TImpStringgrid::pickListReleased);
    }
    return m_pickList;
}

// Closes the list through the current editor, accepting when the release was inside; without an
// editor the list is just hidden. OnPickListSelect is raised in both cases.
void TImpStringgrid::pickListReleased(bool inside)
{
    if (m_editor)
        m_editor->closeList(inside);
    else if (m_pickList)
        m_pickList->hide();
    Q_EMIT OnPickListSelect();
}

// Opens the current cell's list from outside the editor, first opening an editor on that cell if
// there is none, or if it belongs to another cell.
void TImpStringgrid::openPickList()
{
    const int col = currentCol();
    if (!isColumnEditable(col) || m_columns.at(col).buttonStyle != ButtonStyle::cbsPicklist)
        return;
    if (!m_editor || m_editor->col() != col || m_editor->row() != currentRow()) {
        if (!currentIndex().isValid())
            setCurrentCell(col, currentRow());
        edit(currentIndex(), QAbstractItemView::EditKeyPressed, nullptr);
    }
    if (m_editor)
        m_editor->openList();
}

// Handles keys that reach the grid itself: Tab is always consumed, even with Alt or Ctrl, and
// plain arrows jump between editable cells rather than moving one step.
void TImpStringgrid::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Tab:
        if (!(mods & (Qt::AltModifier | Qt::ControlModifier))) {
            if (mods & Qt::ShiftModifier)
                PerformPrior();
            else
                PerformNext();
        }
        event->accept();
        return;
    case Qt::Key_Backtab:
        if (!(mods & (Qt::AltModifier | Qt::ControlModifier)))
            PerformPrior();
        event->accept();
        return;
    case Qt::Key_Right:
        if (mods == Qt::NoModifier) {
            PerformNext();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Left:
        if (mods == Qt::NoModifier) {
            PerformPrior();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter on an editable current cell opens its editor; anywhere else it moves to the next
        // editable cell.
        if (mods == Qt::NoModifier && state() != QAbstractItemView::EditingState) {
            if (rowCount() > 1 && isColumnEditable(currentCol()) && currentIndex().isValid())
                edit(currentIndex(), QAbstractItemView::EditKeyPressed, event);
            else
                PerformNext();
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableWidget::keyPressEvent(event);
}

// Every way into editing passes here, so fixed, hidden and read-only columns never get an editor.
bool TImpStringgrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (!index.isValid() || !isColumnEditable(index.column()))
        return false;
    return QTableWidget::edit(index, trigger, event);
}

QModelIndex TImpStringgrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    // A move that lands on a fixed column is shifted to the first data column; if every column is
    // fixed the current index stays.
    QModelIndex next = QTableWidget::moveCursor(cursorAction, modifiers);
    // The fixed columns are never current.
    if (next.isValid() && next.column() < m_fixedCols) {
        if (m_fixedCols >= colCount())
            return currentIndex();
        next = model()->index(next.row(), m_fixedCols);
    }
    return next;
}

void TImpStringgrid::keyboardSearch(const QString&)
{
    // Typing on a cell without an editor does nothing; it never jumps to a matching row.
}

// The focus passes from the cell editor to the grid and on to the next cell's editor whenever the
// cursor moves while editing. That changes nothing on screen but the cells involved, so only they
// are repainted: the item view's own handling repaints the whole grid, which made every edit cost
// as much as the rows on screen.
void TImpStringgrid::focusInEvent(QFocusEvent* event)
{
    // The flag is read and cleared in one step, so it serves only the focus change it was set for.
    if (std::exchange(m_focusFromEditor, false) && currentIndex().isValid()) {
        // Skips the item view's handling but keeps its input-method setting, then repaints only
        // the current cell.
        QAbstractScrollArea::focusInEvent(event);
        setAttribute(Qt::WA_InputMethodEnabled, currentIndex().flags() & Qt::ItemIsEditable);
        update(currentIndex());
    } else {
        QTableWidget::focusInEvent(event);
    }
    // The editor shows whenever an editable cell is current: focusing the grid focuses it.
    if (state() != QAbstractItemView::EditingState && (editTriggers() & QAbstractItemView::CurrentChanged)
        && currentIndex().isValid() && isColumnEditable(currentIndex().column()))
        edit(currentIndex(), QAbstractItemView::CurrentChanged, nullptr);
    // An editor opened while the grid had no focus (a window that starts with a new note) is
    // still open: when the operator reaches the grid from the keyboard (Tab, a short cut, the
    // window becoming active, the program sending him there) the typing that follows belongs to
    // it. A click is no such arrival: on the row-number column the grid keeps the focus, on a
    // cell the item view edits that cell.
    else if (state() == QAbstractItemView::EditingState && m_editor && m_editor->isVisible() && !m_editor->hasFocus()
             && event->reason() != Qt::MouseFocusReason && event->reason() != Qt::PopupFocusReason
             && event->reason() != Qt::MenuBarFocusReason)
        m_editor->setFocus(event->reason());
}

// When the focus goes to a widget inside the viewport, normally the cell editor, only the current
// cell is repainted.
void TImpStringgrid::focusOutEvent(QFocusEvent* event)
{
    const QWidget* next = QApplication::focusWidget();
    if (next && viewport()->isAncestorOf(next) && currentIndex().isValid()) {
        QAbstractScrollArea::focusOutEvent(event);
        update(currentIndex());
        return;
    }
    QTableWidget::focusOutEvent(event);
}

void TImpStringgrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    // A press on a fixed column only focuses the grid; it neither selects nor starts editing.
    if (at.isValid() && at.column() < m_fixedCols) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTableWidget::mousePressEvent(event);
}

#include "imp_stringgrid.moc"
