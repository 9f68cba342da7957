/*
 * A drop-down list that follows a line edit as the operator types, showing the entries of one
 * dictionary held in the data module's cache. Init binds the box and watches its focus, keys,
 * clicks and wheel. Entering the box loads the dictionary, places the frame below or above the box
 * and marks the entry that fits the typed text; typing filters the list, and Enter or a click on
 * an entry closes it and writes the chosen name into the box. While the list is open, an
 * application-wide watcher closes it on a press anywhere else. On closing, a subclass's DoCloseUp
 * turns the box text into its "code - name" form through the data module, reopening the list when
 * several codes fit; the Edit button opens the picker registered for the dictionary.
 */
#include "vouchers/frame_selector.h"

#include "core/texts.h"
#include "shell/selector_edit.h"
#include "shell/ui_dialogs.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGridLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QTimer>
#include <QWheelEvent>

#include <utility>

namespace {

// The frame's height when there is room for it; Place shrinks it when the host is too short on
// both sides.
constexpr int kFrameHeight = 263;
// Rows have this fixed height, and pageRows divides the visible list by it.
constexpr int kRowHeight = 19;
constexpr int kButtonStripHeight = 29;

// Pickers are keyed by dictionary and shared by every frame. The function-local static is created
// on first use.
QHash<int, TFrameSelector::Picker>& pickers()
{
    static QHash<int, TFrameSelector::Picker> registry;
    return registry;
}

// Walks the parent chain, so a press on the list's viewport or on a button of the frame counts as
// inside it.
bool isWithin(QObject* object, const QWidget* ancestor)
{
    for (QObject* o = object; o; o = o->parent())
        if (o == ancestor)
            return true;
    return false;
}

}  // namespace

// Watches the whole application while the list is open: a press on any control other than the
// box and the frame's own closes the list without choosing.
class TFrameSelector::CancelWatcher : public QObject {
public:
    explicit CancelWatcher(TFrameSelector* frame) : QObject(frame), m_frame(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The press always passes on to its target. The box is excluded, so clicking into the box
        // keeps the list open.
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType() && !m_frame->isHidden()
            && !isWithin(watched, m_frame) && watched != m_frame->edit())
            m_frame->CloseUp(false);
        return false;
    }

private:
    TFrameSelector* m_frame;
};

TFrameSelector::TFrameSelector(QWidget* host, Dictionary which, int frameWidth)
    : QFrame(host), m_which(which), m_designWidth(frameWidth)
{
    setObjectName(QStringLiteral("FrameSelector"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::NoFocus);

    // The list never takes the focus: typing goes on in the box while the list follows it.
    m_entryTable = new QTableWidget(this);
    m_entryTable->setObjectName(QStringLiteral("DBGrid1"));
    m_entryTable->setFocusPolicy(Qt::NoFocus);
    m_entryTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_entryTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_entryTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_entryTable->setShowGrid(false);
    m_entryTable->horizontalHeader()->hide();
    m_entryTable->verticalHeader()->hide();
    m_entryTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_entryTable->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_entryTable->setWordWrap(false);
    // With the filter on the viewport, eventFilter handles presses, releases and wheel turns over
    // the list itself instead of the table.
    m_entryTable->viewport()->installEventFilter(this);

    m_buttonStrip = new QWidget(this);
    m_buttonStrip->setObjectName(QStringLiteral("GridPanel1"));
    m_buttonStrip->setFixedHeight(kButtonStripHeight);
    m_refreshButton = new QPushButton(QStringLiteral("刷新"), m_buttonStrip);
    m_refreshButton->setObjectName(QStringLiteral("btnRefresh"));
    m_editButton = new QPushButton(QStringLiteral("编辑"), m_buttonStrip);
    m_editButton->setObjectName(QStringLiteral("btnEdit"));
    // A click on a button then does not move the focus out of the box, which would close the list
    // through editExit.
    for (QPushButton* b : {m_refreshButton, m_editButton})
        b->setFocusPolicy(Qt::NoFocus);
    auto* strip = new QGridLayout(m_buttonStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    strip->addWidget(m_refreshButton, 0, 0);
    strip->addWidget(m_editButton, 0, 1);
    strip->setColumnStretch(0, 1);
    strip->setColumnStretch(1, 1);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    column->addWidget(m_entryTable, 1);
    column->addWidget(m_buttonStrip);

    connect(m_refreshButton, &QPushButton::clicked, this, &TFrameSelector::Refresh);
    connect(m_editButton, &QPushButton::clicked, this, &TFrameSelector::Edit);

    m_cancelWatcher = new CancelWatcher(this);
    // By default one key field is matched by "contains" and joined by "or".
    m_matchTypes = {MatchContains};
    m_logic = {LogicOr};
    resize(m_designWidth, kFrameHeight);
    // The frame starts hidden; isHidden() serves as the list's closed state everywhere in the
    // class.
    hide();
}

TFrameSelector::~TFrameSelector()
{
    // The watcher sits on the application only while the list is open; this covers a frame
    // destroyed while its list is still shown.
    qApp->removeEventFilter(m_cancelWatcher);
}

void TFrameSelector::SetPicker(Dictionary which, Picker picker)
{
    // A later registration for the same dictionary replaces the earlier picker.
    pickers().insert(int(which), std::move(picker));
}

void TFrameSelector::setConditions(const QString& keyFields, const QVariant& keyValues, const QList<int>& matchTypes,
                                   const QList<int>& logic)
{
    m_keyFields = keyFields;
    m_keyValues = keyValues;
    m_matchTypes = matchTypes;
    m_logic = logic;
}

// "C01 - Acme" gives "C01"; a text without " - " is returned whole, trimmed.
QString TFrameSelector::KeyText(const QString& text)
{
    const qsizetype at = text.indexOf(QStringLiteral(" - "));
    return (at < 0 ? text : text.left(at)).trimmed();
}

TDM* TFrameSelector::dm() const
{
    return DM();
}

const DictionaryCache& TFrameSelector::data() const
{
    static const DictionaryCache empty;
    // Without a data module an empty cache is returned, so readers of names need no null check and
    // isOpen is false.
    return dm() ? dm()->cache(m_which) : empty;
}

bool TFrameSelector::isOpen() const
{
    return data().loaded;
}

void TFrameSelector::EnsureData()
{
    if (dm())
        dm()->LoadDictionary(m_which, false);
}

void TFrameSelector::ReloadData()
{
    if (dm())
        dm()->LoadDictionary(m_which, true);
}

bool TFrameSelector::OpenPicker()
{
    const auto it = pickers().constFind(int(m_which));
    // False when no picker is registered for the dictionary, the registered one is empty, or no
    // box is bound.
    if (it == pickers().constEnd() || !*it || !m_edit)
        return false;
    return (*it)(m_edit);
}

int TFrameSelector::fieldColumn(const QString& field) const
{
    // Only "name" (column 0) and the subclass's second field (column 1) are known. Any other field
    // gives -1, and FilterRecord and LocateCurrent read it as empty text.
    if (field.trimmed().compare(QStringLiteral("name"), Qt::CaseInsensitive) == 0)
        return 0;
    if (!m_secondFieldName.isEmpty() && field.trimmed().compare(m_secondFieldName, Qt::CaseInsensitive) == 0)
        return 1;
    return -1;
}

// ---------------------------------------------------------------- binding

void TFrameSelector::Init(QLineEdit* edit)
{
    // Rebinding moves the event filter from the old box to the new one.
    if (m_edit)
        m_edit->removeEventFilter(this);
    m_edit = edit;
    m_selectorEdit = qobject_cast<TSelectorEdit*>(edit);
    const QString hint = TextByKey(QStringLiteral("SelectorHint"));
    if (!hint.isEmpty())
        edit->setToolTip(hint);
    const QString refresh = TextByKey(QStringLiteral("refresh"));
    if (!refresh.isEmpty())
        m_refreshButton->setText(refresh);
    const QString editText = TextByKey(QStringLiteral("edit"));
    if (!editText.isEmpty())
        m_editButton->setText(editText);
    edit->installEventFilter(this);
    m_watchedEdit = edit;
    connect(edit, &QLineEdit::textChanged, this, [this] { editChange(); });
    // A box that already has the focus sends no FocusIn, so the list opens here.
    if (edit->hasFocus())
        editEnter();
}

bool TFrameSelector::eventFilter(QObject* watched, QEvent* event)
{
    // Compared as objects: the box sends its last focus change while it is destroyed, when it is
    // no longer a line edit (m_edit would cast it).
    if (watched == m_watchedEdit && qobject_cast<QLineEdit*>(watched)) {
        switch (event->type()) {
        case QEvent::FocusIn:
            editEnter();
            break;
        case QEvent::FocusOut:
            editExit();
            break;
        case QEvent::KeyPress:
            // The key is consumed only when editKeyDown returns true; otherwise the box handles it
            // as usual.
            return editKeyDown(static_cast<QKeyEvent*>(event)->key());
        case QEvent::MouseButtonRelease:
            // A click into the box selects all of its text (a disabled box takes no click).
            if (m_edit->isEnabled())
                QMetaObject::invokeMethod(m_edit, &QLineEdit::selectAll, Qt::QueuedConnection);
            break;
        case QEvent::Wheel:
            if (!isHidden() && m_edit->hasFocus()) {
                const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
                if (delta != 0) {
                    setHighlight(true);
                    // Turning the wheel down moves one entry down. The event is eaten, so the
                    // wheel moves only the list.
                    setCurrentRow(currentRow() + (delta < 0 ? 1 : -1));
                }
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }
    if (watched == m_entryTable->viewport()) {
        if (event->type() == QEvent::Wheel && !isHidden()) {
            if (m_edit && m_edit->hasFocus()) {
                const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
                if (delta != 0) {
                    setHighlight(true);
                    setCurrentRow(currentRow() + (delta < 0 ? 1 : -1));
                }
            }
            // A wheel turn over the open list is always eaten; it moves the list only while the
            // box has the focus.
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // A press only marks the row; the choice comes on the release.
            const int row = m_entryTable->rowAt(mouse->position().toPoint().y());
            if (row >= 0) {
                setHighlight(true);
                setCurrentRow(row);
            }
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                const int row = m_entryTable->rowAt(mouse->position().toPoint().y());
                if (row >= 0) {
                    setHighlight(true);
                    setCurrentRow(row);
                    // Releasing the left button on a row chooses it and closes the list; a release
                    // outside any row does nothing.
                    CloseUp(true);
                }
            }
            return true;
        }
        return false;
    }
    return false;
}

// ---------------------------------------------------------------- box events

void TFrameSelector::editEnter()
{
    // A box that takes no input opens no list: the list would write its choice into it.
    if (!m_edit || m_edit->isReadOnly() || !m_edit->isEnabled())
        return;
    // The data is loaded before Place and DoLocate, which read it, and the list is shown last.
    EnsureData();
    Place();
    DoLocate();
    showList();
}

void TFrameSelector::editExit()
{
    {
        // m_leaving is true only during this CloseUp, so normaliseCode can tell leaving the box
        // apart from closing with Enter or Escape and put off the choice among several codes.
        const QScopedValueRollback leavingGuard(m_leaving, true);
        CloseUp(false);
    }
    DoEditExit();
    // The reopen waits for the event loop, so the focus change now in progress has finished before
    // reopenOnCandidates takes the focus back.
    if (std::exchange(m_reopenPending, false))
        QTimer::singleShot(0, this, &TFrameSelector::reopenOnCandidates);
}

void TFrameSelector::reopenOnCandidates()
{
    // The box may have been hidden, disabled or made read-only since leaving it.
    if (!m_edit || !m_edit->isVisible() || !m_edit->isEnabled() || m_edit->isReadOnly())
        return;
    m_edit->setFocus();
    // If the focus cannot be taken back, the list stays closed.
    if (!m_edit->hasFocus())
        return;
    // The list shows the entries the typed beginning fits, the first one marked.
    ApplyFilter();
    Place();
    showList();
}

void TFrameSelector::editChange()
{
    // setText inside CloseUp would filter the list again while it closes; m_closing stops that.
    if (m_closing)
        return;
    EnsureData();
    DoFilter();
}

void TFrameSelector::DoFilter()
{
    // Only while the box has the focus, so text set by code in a box without focus does not filter
    // the list.
    if (m_edit && m_edit->hasFocus())
        ApplyFilter();
}

bool TFrameSelector::editKeyDown(int key)
{
    // Returning false lets the box handle the key as usual.
    if (!isOpen() || !m_edit || m_edit->isReadOnly() || !m_edit->isEnabled())
        return false;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!isHidden()) {
        if (enter) {
            CloseUp(true);
            return false;  // the window goes on with Enter as it does elsewhere
        }
        if (key == Qt::Key_Escape) {
            CloseUp(false);
            return true;
        }
    }
    if (isHidden()) {
        // These keys do not open a closed list; any other key opens it before being handled.
        static const QList<int> quiet = {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Tab, Qt::Key_Backtab,
                                         Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta};
        if (quiet.contains(key))
            return false;
        Place();
        showList();
    }
    const bool moving = key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_End || key == Qt::Key_Home
                        || key == Qt::Key_Up || key == Qt::Key_Down;
    if (moving && !m_highlight) {
        // The first press only marks the current entry.
        setHighlight(true);
        // Up and Down are consumed on that first press; Page Up, Page Down, Home and End go on to
        // move the current entry.
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            return true;
    }
    const int rows = m_entryTable->rowCount();
    switch (key) {
    case Qt::Key_PageUp:
        setCurrentRow(std::max(0, currentRow() - pageRows()));
        // Page Up, Page Down, Home and End return false, so the box handles them as well after the
        // list has moved.
        return false;
    case Qt::Key_PageDown:
        setCurrentRow(std::min(rows - 1, currentRow() + pageRows()));
        return false;
    case Qt::Key_End:
        setCurrentRow(rows - 1);
        return false;
    case Qt::Key_Home:
        setCurrentRow(0);
        return false;
    case Qt::Key_Up:
        if (currentRow() > 0)
            setCurrentRow(currentRow() - 1);
        // Up and Down are consumed; at the first or last entry they leave the current entry where
        // it is.
        return true;
    case Qt::Key_Down:
        if (currentRow() < rows - 1)
            setCurrentRow(currentRow() + 1);
        return true;
    default:
        return false;
    }
}

void TFrameSelector::showList()
{
    if (!isHidden())
        return;
    show();
    raise();
    // The watcher is installed only while the list is shown; CloseUp and the destructor remove it.
    qApp->installEventFilter(m_cancelWatcher);
}

// ---------------------------------------------------------------- filtering and locating

QString TFrameSelector::keyValue(int k) const
{
    // The key values are either a list with one value per key field or a single value for field 0.
    // A missing value is an empty string, which MatchContains treats as a match.
    if (m_keyValues.typeId() == QMetaType::QVariantList || m_keyValues.typeId() == QMetaType::QStringList) {
        const QVariantList list = m_keyValues.toList();
        return k < list.size() ? list.at(k).toString() : QString();
    }
    return k == 0 ? m_keyValues.toString() : QString();
}

void TFrameSelector::refreshPinyin() const
{
    const QStringList& names = data().names;
    // The pinyin of the names is cached; it is built again only when the cache holds a different
    // names list or the size differs.
    if (m_pinyinSource.isSharedWith(names) && m_pinyin.size() == names.size())
        return;
    m_pinyinSource = names;
    m_pinyin.clear();
    m_pinyin.reserve(names.size());
    for (const QString& n : names)
        m_pinyin.append(TDM::GetPinyin(n).toUpper());
}

// Both sides are compared in upper case. "Contains" also accepts a value found in the pinyin of
// the column; for names that pinyin comes from the cache by index.
bool TFrameSelector::matches(const QString& column, const QString& value, int matchType, int index, bool isName) const
{
    const QString text = column.toUpper();
    const QString v = value.toUpper();
    switch (matchType) {
    case MatchEqual:
        return text == v;
    case MatchContains:
        if (v.isEmpty() || text.contains(v))
            return true;
        if (isName) {
            refreshPinyin();
            return index < m_pinyin.size() && m_pinyin.at(index).contains(v);
        }
        // Other columns have their pinyin computed on every call.
        return TDM::GetPinyin(column).toUpper().contains(v);
    case MatchStartsWith:
        return text.startsWith(v);
    case MatchAlways:
        return true;
    default:
        // An unknown match type never matches.
        return false;
    }
}

bool TFrameSelector::FilterRecord(int index) const
{
    const DictionaryCache& c = data();
    if (index < 0 || index >= c.names.size())
        return false;
    const QStringList fields = m_keyFields.split(u';');
    auto columnText = [&](int k, bool* isName) -> QString {
        const int col = fieldColumn(fields.at(k));
        *isName = col == 0;
        if (col == 0)
            return c.names.at(index);
        if (col == 1)
            return c.second.value(index);
        return QString();
    };
    // With one key field its logic entry plays no part.
    if (fields.size() <= 1) {
        bool isName = false;
        const QString text = columnText(0, &isName);
        return matches(text, keyValue(0), m_matchTypes.value(0, MatchContains), index, isName);
    }
    // With several key fields, each match is combined into the result by that field's logic entry;
    // a field whose logic is neither "or" nor "and" leaves the result unchanged.
    bool result = true;
    for (int k = 0; k < fields.size(); ++k) {
        bool isName = false;
        const QString text = columnText(k, &isName);
        const bool m = matches(text, keyValue(k), m_matchTypes.value(k, MatchContains), index, isName);
        const int logic = m_logic.value(k, -1);
        if (logic == LogicOr)
            result = result || m;
        else if (logic == LogicAnd)
            result = result && m;
    }
    return result;
}

void TFrameSelector::rebuild()
{
    const DictionaryCache& c = data();
    m_shown.clear();
    for (int i = 0; i < c.names.size(); ++i)
        if (!m_filterOn || FilterRecord(i))
            m_shown.append(i);
    // The second column is shown only in frames that turn it on.
    const int columns = m_showSecondColumn ? 2 : 1;
    m_entryTable->clearContents();
    m_entryTable->setColumnCount(columns);
    m_entryTable->setRowCount(int(m_shown.size()));
    for (int r = 0; r < m_shown.size(); ++r) {
        m_entryTable->setItem(r, 0, new QTableWidgetItem(c.names.at(m_shown.at(r))));
        if (columns > 1)
            m_entryTable->setItem(r, 1, new QTableWidgetItem(c.second.value(m_shown.at(r))));
    }
    resetColumnWidth();
}

void TFrameSelector::setCurrentRow(int row)
{
    if (m_entryTable->rowCount() == 0)
        return;
    // An empty list changes nothing; any other row is clamped into the list.
    row = std::clamp(row, 0, m_entryTable->rowCount() - 1);
    // Moving the current row selects nothing; setHighlight decides whether the row is shown as
    // marked.
    m_entryTable->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
    setHighlight(m_highlight);
    m_entryTable->scrollToItem(m_entryTable->item(row, 0));
}

int TFrameSelector::currentRow() const
{
    return m_entryTable->currentRow();
}

void TFrameSelector::setHighlight(bool on)
{
    m_highlight = on;
    const int row = currentRow();
    // A row is selected only while m_highlight is on, and CloseUp writes a choice only in that
    // state.
    if (on && row >= 0)
        m_entryTable->selectionModel()->select(m_entryTable->model()->index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        m_entryTable->clearSelection();
}

int TFrameSelector::pageRows() const
{
    // At least one row, even when the list is shorter than a row.
    return std::max(1, m_entryTable->viewport()->height() / kRowHeight);
}

QStringList TFrameSelector::shownTexts() const
{
    QStringList texts;
    for (int i : m_shown)
        texts.append(data().names.value(i));
    return texts;
}

int TFrameSelector::currentEntry() const
{
    const int row = currentRow();
    // -1 when there is no current row.
    return row >= 0 && row < m_shown.size() ? m_shown.at(row) : -1;
}

QString TFrameSelector::currentText() const
{
    const int entry = currentEntry();
    return entry >= 0 ? data().names.value(entry) : QString();
}

void TFrameSelector::LocateCurrent()
{
    if (!isOpen() || !m_edit)
        return;
    // The list starts unfiltered and is filtered only if the box's handler of OnPrepareLocate sets
    // the logic of any field to "and".
    m_filterOn = false;
    m_keyFields = QStringLiteral("name");
    m_keyValues = m_edit->text().trimmed();
    if (m_matchTypes.isEmpty())
        m_matchTypes.append(MatchContains);
    m_matchTypes[0] = MatchContains;
    if (m_logic.isEmpty())
        m_logic.append(LogicOr);
    m_logic[0] = LogicOr;
    // The signal lets the box's owner change the key fields, values, match types and logic before
    // they are used.
    if (m_selectorEdit)
        Q_EMIT m_selectorEdit->OnPrepareLocate(m_keyFields, m_keyValues, m_matchTypes, m_logic);
    const QStringList fields = m_keyFields.split(u';');
    for (int k = 0; k < fields.size(); ++k)
        if (m_logic.value(k, -1) == LogicAnd)
            m_filterOn = true;
    rebuild();
    // With empty typed text no entry is marked, so Enter writes nothing into the box.
    m_highlight = !keyValue(0).isEmpty();
    // The first entry whose key columns start with the key values (case-sensitive).
    const DictionaryCache& c = data();
    int found = -1;
    // A case-sensitive prefix search over the shown rows. Typed "C0" with the entries "A1 - x" and
    // "C01 - y" finds row 1; when nothing fits, row 0 becomes current.
    for (int r = 0; r < m_shown.size() && found < 0; ++r) {
        bool all = true;
        for (int k = 0; k < fields.size() && all; ++k) {
            const int col = fieldColumn(fields.at(k));
            const QString text = col == 0 ? c.names.at(m_shown.at(r)) : col == 1 ? c.second.value(m_shown.at(r)) : QString();
            all = text.startsWith(keyValue(k));
        }
        if (all)
            found = r;
    }
    setCurrentRow(found >= 0 ? found : 0);
}

void TFrameSelector::ApplyFilter()
{
    if (!isOpen() || !m_edit)
        return;
    m_filterOn = false;
    m_keyFields = QStringLiteral("name");
    // Unlike LocateCurrent, the typed text is used without trimming.
    m_keyValues = m_edit->text();
    if (m_matchTypes.isEmpty())
        m_matchTypes.append(MatchContains);
    m_matchTypes[0] = MatchContains;
    if (m_logic.isEmpty())
        m_logic.append(LogicOr);
    m_logic[0] = LogicOr;
    if (m_selectorEdit)
        Q_EMIT m_selectorEdit->OnPrepareFilter(m_keyFields, m_keyValues, m_matchTypes, m_logic);
    m_highlight = !keyValue(0).isEmpty();
    // Filtering is always on here, whatever the handler set.
    m_filterOn = true;
    rebuild();
    setCurrentRow(0);
}

// ---------------------------------------------------------------- closing, placing, buttons

void TFrameSelector::CloseUp(bool accept)
{
    // Nothing happens when the list is already closed, DoCloseUp included.
    if (isHidden())
        return;
    qApp->removeEventFilter(m_cancelWatcher);
    {
        const QScopedValueRollback closingGuard(m_closing, true);
        // Enter without a marked entry leaves the typed text in the box.
        if (accept && m_edit && m_highlight) {
            const int entry = currentEntry();
            if (entry >= 0) {
                const QString text = data().names.value(entry);
                // OnSetValue is sent only when the written text differs from the box's text.
                if (m_edit->text() != text) {
                    m_edit->setText(text);
                    if (m_selectorEdit)
                        Q_EMIT m_selectorEdit->OnSetValue();
                }
            }
        }
        if (m_edit)
            DoCloseUp();
    }
    hide();
}

void TFrameSelector::Place()
{
    QWidget* host = parentWidget();
    if (!host || !m_edit)
        return;
    // The box's top-left corner in the host's coordinates; the frame is placed in the host.
    const QPoint at = host->mapFromGlobal(m_edit->mapToGlobal(QPoint(0, 0)));
    const int x = at.x();
    const int y = at.y();
    // The frame is at least as wide as its design width and the box, and is cut to what fits right
    // of the box.
    int w = std::max(m_designWidth, m_edit->width());
    w = std::max(0, std::min(w, host->width() - x));
    const int below = host->height() - (y + m_edit->height());
    const int above = y;
    int h = kFrameHeight;
    int top;
    // Full height below the box, else full height above it, else the larger side shrunk to fit.
    // With a host 400 high and a box 20 high at y = 250: below is 130 and above is 250, so the
    // height is 250 and the top is 0.
    if (below >= h) {
        top = y + m_edit->height();
    } else if (above >= h) {
        top = y - h;
    } else if (above < below) {
        h = below;
        top = y + m_edit->height();
    } else {
        h = above;
        top = 0;
    }
    setGeometry(x, top, w, h);
    resetColumnWidth();
}

void TFrameSelector::resetColumnWidth()
{
    // The column is 30 pixels narrower than the frame and never narrower than 20.
    m_entryTable->setColumnWidth(0, std::max(20, width() - 30));
}

void TFrameSelector::Refresh()
{
    ReloadData();
    // The current entry's name is kept, so the same entry can be made current again after the
    // rebuild; otherwise row 0 is.
    const int entry = currentEntry();
    const QString text = entry >= 0 ? data().names.value(entry) : QString();
    rebuild();
    if (!text.isEmpty()) {
        const int at = int(shownTexts().indexOf(text));
        setCurrentRow(at >= 0 ? at : 0);
    } else {
        setCurrentRow(0);
    }
    resetColumnWidth();
}

void TFrameSelector::Edit()
{
    // The list closes without choosing before the picker opens.
    CloseUp(false);
    const auto it = pickers().constFind(int(m_which));
    if (it == pickers().constEnd() || !*it) {
        // The dictionary's picker is not part of the program yet: the button says so.
        ui::Message(MessageKind::Information, InformationTitle(),
                    TextByKey(QStringLiteral("ModeNotAvailable")), window());
        return;
    }
    // The dictionary is loaded again only when the picker returns true.
    if (OpenPicker())
        ReloadData();
}

// ---------------------------------------------------------------- the dictionaries

QStringList TFrameSelector::codesStartingWith(const QString& key) const
{
    QStringList codes;
    // An empty key gives no codes.
    if (key.isEmpty())
        return codes;
    for (const QString& entry : data().names) {
        const QString code = KeyText(entry);
        // Prefix match without case, each code once. "c0" with "C01 - A" and "C02 - B" gives
        // ["C01", "C02"].
        if (code.startsWith(key, Qt::CaseInsensitive) && !codes.contains(code))
            codes.append(code);
    }
    return codes;
}

// The key is looked up as typed; failing that, a single code starting with it is used. Several
// such codes while leaving the box put off the decision until the reopened list is used.
void TFrameSelector::normaliseCode(const std::function<bool(const QString& key, QString* text)>& lookup)
{
    QLineEdit* box = edit();
    if (!box)
        return;
    const QString key = KeyText(box->text());
    QString text;
    bool valid = !key.isEmpty() && lookup(key, &text);
    if (!valid && !key.isEmpty()) {
        const QStringList codes = codesStartingWith(key);
        if (codes.size() == 1) {
            valid = lookup(codes.first(), &text);
        } else if (codes.size() > 1 && m_leaving) {
            // Several fit: the operator chooses among them; the text stays until then.
            m_reopenPending = true;
            return;
        }
    }
    // An empty or unknown key clears the box, and a valid key such as "C01" becomes the lookup's
    // "C01 - name" text.
    if (!valid)
        text.clear();
    if (box->text() == text)
        return;
    box->setText(text);
    // The signal follows only a valid value; clearing the box sends nothing.
    if (valid && m_selectorEdit)
        Q_EMIT m_selectorEdit->OnSetValue();
}

void TFrameSelector::normaliseNamedCode(bool (TDM::*isValid)(const QString& code, QString* name))
{
    if (!dm())
        return;
    // The lookup's text is "code - name", with the name from the data module's check.
    normaliseCode([this, isValid](const QString& key, QString* text) {
        QString name;
        if (!(dm()->*isValid)(key, &name))
            return false;
        *text = QString(key + QStringLiteral(" - ") + name);
        return true;
    });
}

TFrameCustomerSelector::TFrameCustomerSelector(QWidget* host) : TFrameSelector(host, Dictionary::Customer, 418)
{
    setObjectName(QStringLiteral("FrameCustomerSelector"));
    // RegionalCode maps to column 1 for matching; the column itself is not shown in this frame.
    m_secondFieldName = QStringLiteral("RegionalCode");
}

void TFrameCustomerSelector::DoCloseUp()
{
    normaliseNamedCode(&TDM::IsValidCustomer);
}

TFrameSupplierSelector::TFrameSupplierSelector(QWidget* host) : TFrameSelector(host, Dictionary::Supplier, 418)
{
    setObjectName(QStringLiteral("FrameSupplierSelector"));
    m_secondFieldName = QStringLiteral("RegionalCode");
}

void TFrameSupplierSelector::DoCloseUp()
{
    normaliseNamedCode(&TDM::IsValidSupplier);
}

TFrameEESelector::TFrameEESelector(QWidget* host) : TFrameSelector(host, Dictionary::Employee, 418)
{
    setObjectName(QStringLiteral("FrameEESelector"));
    m_secondFieldName = QStringLiteral("DepartmentNO");
    // The department is shown as a second column in the employee list.
    m_showSecondColumn = true;
}

void TFrameEESelector::DoCloseUp()
{
    if (!dm())
        return;
    normaliseCode([this](const QString& key, QString* text) {
        QString name, dept;
        if (!dm()->IsValidEE(key, &name, &dept))
            return false;
        *text = QString(key + QStringLiteral(" - ") + name + QStringLiteral(" - ") + dept);
        return true;
    });
}

TFrameDeptSelector::TFrameDeptSelector(QWidget* host) : TFrameSelector(host, Dictionary::Department, 291)
{
    setObjectName(QStringLiteral("FrameDeptSelector"));
}

void TFrameDeptSelector::DoCloseUp()
{
    normaliseNamedCode(&TDM::IsValidDept);
}

TFrameFyfsSelector::TFrameFyfsSelector(QWidget* host) : TFrameSelector(host, Dictionary::WayOfDispatch, 291)
{
    setObjectName(QStringLiteral("FrameFyfsSelector"));
}

TFrameXsfsSelector::TFrameXsfsSelector(QWidget* host) : TFrameSelector(host, Dictionary::WayOfSale, 291)
{
    setObjectName(QStringLiteral("FrameXsfsSelector"));
}

TFrameCurrencySelector::TFrameCurrencySelector(QWidget* host) : TFrameSelector(host, Dictionary::Currency, 291)
{
    setObjectName(QStringLiteral("FrameCurrencySelector"));
}

TFrameTaxRateSelector::TFrameTaxRateSelector(QWidget* host) : TFrameSelector(host, Dictionary::TaxRate, 100)
{
    setObjectName(QStringLiteral("FrameTaxRateSelector"));
}

TFrameUnitSelector::TFrameUnitSelector(QWidget* host) : TFrameSelector(host, Dictionary::Unit, 94)
{
    setObjectName(QStringLiteral("FrameUnitSelector"));
}
