/*
 * Keeps one operator's box as a four-column table. load reads the box's newest key and then its
 * first page, and fetchMore appends further pages as the view scrolls. The check boxes live in an
 * id set kept apart from the rows, so ids of messages never listed (from loadAllIds) can be
 * checked and survive a successful reload. removeIds and markSeen bring the listed rows up to date
 * after the window has deleted or read messages.
 */
#include "messages_ui/message_list_model.h"

#include "messages_ui/message_icons.h"

#include <QFont>
#include <QHash>
#include <QSet>

#include <algorithm>

MessageListModel::MessageListModel(TDM& dm, MessageBox box, QObject* parent)
    : QAbstractTableModel(parent), m_dm(dm), m_box(box)
{
    // Four empty captions let headerData answer for every column before setHeaders is called.
    m_headers = {QString(), QString(), QString(), QString()};
}

bool MessageListModel::load(int ownerId, MessageSort sort, bool descending, QString* error)
{
    QList<MessageRow> rows;
    // The newest message first: one arriving between the two reads is on the page, and listed.
    qint64 newest = 0;
    // One row more than a page tells whether more follow, without counting the box.
    const bool ok = NewestMessageId(m_dm, m_box, ownerId, &newest, error)
                    && LoadMessagePage(m_dm, m_box, ownerId, sort, descending, 0, kPageRows + 1, &rows, error);
    // The reset runs even after a failure, which leaves the list empty with nothing more to fetch.
    beginResetModel();
    m_ownerId = ownerId;
    m_sort = sort;
    m_descending = descending;
    // With 100-row pages, reading 101 rows means more follow; the extra row is dropped here and
    // comes again with fetchMore.
    m_hasMore = ok && rows.size() > kPageRows;
    if (m_hasMore)
        rows.removeLast();
    m_rows = ok ? rows : QList<MessageRow>();
    m_newestAtLoad = ok ? newest : 0;
    m_nextOffset = m_rows.size();
    // After a successful reload, for instance a change of sort, the checks are kept, since they
    // hold keys, not row numbers.
    if (!ok)
        m_checked.clear();
    endResetModel();
    return ok;
}

bool MessageListModel::loadAllIds(QList<qint64>* ids, QString* error) const
{
    QList<qint64> found;
    // Keys up to the newest at load come from the box. Listed rows with a higher key are added
    // from m_rows without duplicates: one that arrived between load's two reads, or one pulled in
    // by fetchMore.
    if (!LoadMessageIds(m_dm, m_box, m_ownerId, m_newestAtLoad, &found, error))
        return false;
    QSet<qint64> known(found.begin(), found.end());
    for (const MessageRow& row : m_rows)
        if (!known.contains(row.id)) {
            known.insert(row.id);
            found.append(row.id);
        }
    *ids = found;
    return true;
}

void MessageListModel::clear()
{
    beginResetModel();
    m_rows.clear();
    m_newestAtLoad = 0;
    m_nextOffset = 0;
    m_checked.clear();
    m_hasMore = false;
    endResetModel();
}

int MessageListModel::rowOf(qint64 id) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return i;
    return -1;
}

void MessageListModel::markSeen(int row, bool hasAttachments)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].read = true;
    m_rows[row].hasAttachments = hasAttachments;
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void MessageListModel::setChecked(const QList<qint64>& ids)
{
    m_checked = QSet<qint64>(ids.begin(), ids.end());
    if (!m_rows.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(int(m_rows.size()) - 1, 0), {Qt::CheckStateRole});
}

void MessageListModel::removeIds(const QList<qint64>& ids)
{
    const QSet<qint64> gone(ids.begin(), ids.end());
    // Walking backwards keeps the row numbers still to visit valid after each removal.
    for (int row = int(m_rows.size()) - 1; row >= 0; --row)
        if (gone.contains(m_rows[row].id)) {
            beginRemoveRows(QModelIndex(), row, row);
            m_rows.removeAt(row);
            endRemoveRows();
            m_nextOffset = std::max<qint64>(0, m_nextOffset - 1);  // deleted in the box too
        }
    // Checks are dropped for every id given, including rows that were never listed.
    for (qint64 id : ids)
        m_checked.remove(id);
}

void MessageListModel::setHeaders(const QStringList& titles)
{
    m_headers = titles;
    // When fewer titles than columns are given, they are padded so every section has a caption.
    while (m_headers.size() < 4)
        m_headers.append(QString());
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 3);
}

int MessageListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MessageListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const MessageRow& m = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 1: return PartyText(m.partyId, m.partyName);
        case 2: return m.title;
        case 3: return m.sentText;
        default: return {};
        }
    case Qt::DecorationRole:
        if (index.column() == 0)
            return MessageIcon(MessageIconIndex(m.read, m.hasAttachments));
        return {};
    case Qt::CheckStateRole:
        if (index.column() == 0)
            return m_checked.contains(m.id) ? Qt::Checked : Qt::Unchecked;
        return {};
    // The bold font is built once and shared by every unread row.
    case Qt::FontRole:
        if (!m.read) {
            static const QFont bold = [] {
                QFont f;
                f.setBold(true);
                return f;
            }();
            return bold;
        }
        return {};
    case Qt::UserRole:
        return m.id;
    default:
        return {};
    }
}

bool MessageListModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != 0 || index.row() >= m_rows.size())
        return false;
    const qint64 id = m_rows.at(index.row()).id;
    // Any value other than Qt::Checked, partially checked included, unchecks the row.
    if (value.toInt() == Qt::Checked)
        m_checked.insert(id);
    else
        m_checked.remove(id);
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}

Qt::ItemFlags MessageListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == 0)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant MessageListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

bool MessageListModel::canFetchMore(const QModelIndex& parent) const
{
    return !parent.isValid() && m_hasMore;
}

void MessageListModel::fetchMore(const QModelIndex& parent)
{
    if (parent.isValid() || !m_hasMore)
        return;
    // Pages follow by position, but the rows before the next page may have moved since the last
    // one was read: messages that arrived push listed rows into it, messages the operator deleted
    // at another workstation pull rows never listed behind it. So the page is read with a margin
    // of a page on either side and goes on after the last listed row found there.
    const qint64 from = std::max<qint64>(0, m_nextOffset - kPageRows);
    // Example with 100-row pages after three pages (m_nextOffset 300): from is 200 and wanted is
    // 301, so box positions 200 to 500 are read. If 3 messages have since arrived ahead of the
    // listed rows, the last listed row now sits at position 302. It is found at index 102, and the
    // page starts at index 103.
    const qint64 wanted = m_nextOffset - from + 2 * qint64(kPageRows) + 1;
    QList<MessageRow> rows;
    QString error;
    if (!LoadMessagePage(m_dm, m_box, m_ownerId, m_sort, m_descending, from, int(wanted), &rows, &error)) {
        // A failure stops fetching until the next load, and the view hears of it only through
        // loadFailed.
        m_hasMore = false;
        Q_EMIT loadFailed(error);
        return;
    }
    QHash<qint64, qsizetype> at;
    for (qsizetype i = 0; i < rows.size(); ++i)
        at.insert(rows.at(i).id, i);
    // Only the last page's worth of listed rows is searched. The latest listed row found in the
    // window fixes the start, and all of these rows go into listed so none is appended twice.
    const qsizetype lastPage = std::max<qsizetype>(0, m_rows.size() - kPageRows);
    qsizetype start = -1;
    QSet<qint64> listed;
    for (qsizetype i = m_rows.size() - 1; i >= lastPage; --i) {
        listed.insert(m_rows.at(i).id);
        if (start < 0) {
            const auto found = at.constFind(m_rows.at(i).id);
            if (found != at.constEnd())
                start = *found + 1;
        }
    }
    if (start < 0)  // none of the last rows is there any more: by position
        start = std::min<qsizetype>(rows.size(), m_nextOffset - from);
    QList<MessageRow> page;
    qsizetype next = start;
    for (; next < rows.size() && page.size() < kPageRows; ++next)
        if (!listed.contains(rows.at(next).id))  // already listed further up: not twice
            page.append(rows.at(next));
    // More may follow when rows are left in the window, or when the window came back full (301 of
    // 301).
    m_hasMore = next < rows.size() || rows.size() == wanted;
    m_nextOffset = from + next;
    // An empty page still moves m_nextOffset and m_hasMore, so the next fetch looks further on.
    if (page.isEmpty())
        return;
    beginInsertRows(QModelIndex(), int(m_rows.size()), int(m_rows.size() + page.size() - 1));
    m_rows.append(page);
    endInsertRows();
}
