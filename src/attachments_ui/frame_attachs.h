#pragma once
// TFrameAttachs: the list of the files of one owner (a note, an item, a customer, a supplier, an
// employee) with its buttons: add, delete, open, rename, save as. Added files are only listed
// until the hosting window is confirmed and calls SaveAttachmentList; deletions are written at
// once. Stored entries carry their row's ID, added ones their local path.
#include "attachments/attachment_store.h"

#include <QWidget>

class QListWidget;
class QListWidgetItem;
class QPushButton;
class QBoxLayout;

class TFrameAttachs : public QWidget {
    Q_OBJECT
public:
    explicit TFrameAttachs(QWidget* parent = nullptr);

    // Remembers the owner, empties the list and loads the owner's stored files. A database error
    // is shown; the entries read so far stay.
    void GetAttachmentList(const AttachmentOwner& owner);
    // Stores every entry not yet stored under its caption, for the remembered owner (or `owner`,
    // remembered first: a new record's key is known only after its own save). Each file is its own
    // statement, run inside the caller's transaction when it has one. With `error` given the
    // storing stops at the first failure and hands its text back (the host rolls its transaction
    // back); without it every file is tried and the failures are shown together at the end.
    // Stored entries then carry their new ID, so a second call stores nothing twice.
    bool SaveAttachmentList(QString* error = nullptr);
    bool SaveAttachmentList(const AttachmentOwner& owner, QString* error = nullptr);
    // A host that stored the files inside its own transaction tells the frame how it ended: after
    // a rollback the entries stored by the last SaveAttachmentList are listed as not stored again
    // (with their local files), so that the next OK stores them once more.
    void FinishSave(bool committed);
    const AttachmentOwner& owner() const { return m_owner; }
    // Without the host's edit right files can be opened and saved out, not added, deleted or renamed.
    void setReadOnly(bool readOnly);

    // Number of entries listed (stored and added).
    int count() const;
    // The buttons in a column at the right instead of a row under the list.
    void setButtonsAtRight(bool right);

    // The operations of the buttons, for the host's menus and for tests.
    void addFiles(const QStringList& files);
    void addFromDialog();
    void deleteSelected();
    void openSelected();
    void renameSelected();
    void saveSelectedAs();

    QListWidget* lvAttachments;
    QWidget* PanelAttachBottom;
    QPushButton *btnAtAdd, *btnAtDelete, *btnAtOpen, *btnAtRename, *btnAtSaveAs;

    // Entry data: the row's ID (0 while not stored) and the local file (empty once stored).
    static qint64 entryId(const QListWidgetItem* item);
    static QString entryLocalFile(const QListWidgetItem* item);

private:
    QListWidgetItem* appendEntry(const QString& caption, qint64 id, const QString& localFile);
    QList<QListWidgetItem*> selectedInListOrder() const;
    void updateButtons();
    void translate();

    AttachmentOwner m_owner;
    bool m_readOnly = false;
    // The entries the last SaveAttachmentList stored, with the local files they came from.
    QList<std::pair<QListWidgetItem*, QString>> m_lastStored;
    QBoxLayout* m_layout;
    QBoxLayout* m_buttonLayout;
};
