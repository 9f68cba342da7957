#pragma once
// The rows of one box of the platform, read page by page as the list scrolls: opening a box of
// a hundred thousand messages reads only its first screen. The first column holds the check box
// and the icon (read or unread, with or without files); unread inbox rows are bold.
#include "messages/message_store.h"

#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>

class MessageListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    MessageListModel(TDM& dm, MessageBox box, QObject* parent = nullptr);

    MessageBox box() const { return m_box; }
    int ownerId() const { return m_ownerId; }
    MessageSort sort() const { return m_sort; }
    bool descending() const { return m_descending; }
    // Reads the first page of the owner's box in the given order; false with the text in *error.
    bool load(int ownerId, MessageSort sort, bool descending, QString* error);
    bool reload(QString* error) { return load(m_ownerId, m_sort, m_descending, error); }
    void clear();

    const MessageRow& message(int row) const { return m_rows.at(row); }
    int rowOf(qint64 id) const;  // -1 when not loaded
    // What a selection found out: the message was read, and whether it has files.
    void markSeen(int row, bool hasAttachments);

    // The check boxes.
    QList<qint64> checkedIds() const { return QList<qint64>(m_checked.begin(), m_checked.end()); }
    // Every message of the list, those not scrolled to yet included: the box's messages that had
    // arrived when it was read, and the rows listed since. A message that arrived later and was
    // never shown is not among them. False with the text in *error.
    bool loadAllIds(QList<qint64>* ids, QString* error) const;
    void setChecked(const QList<qint64>& ids);
    void removeIds(const QList<qint64>& ids);

    void setHeaders(const QStringList& titles);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    static constexpr int kPageRows = 100;

Q_SIGNALS:
    void loadFailed(const QString& message);

private:
    TDM& m_dm;
    // Where the next page begins in the box's order, as far as this list knows: the rows before
    // it may have moved since (messages arriving, or deleted at another workstation).
    qint64 m_nextOffset = 0;
    MessageBox m_box;
    int m_ownerId = 0;
    MessageSort m_sort = MessageSort::Arrival;
    bool m_descending = false;
    bool m_hasMore = false;
    qint64 m_newestAtLoad = 0;  // the box's newest message when the list was read
    QList<MessageRow> m_rows;
    QSet<qint64> m_checked;
    QStringList m_headers;
};
