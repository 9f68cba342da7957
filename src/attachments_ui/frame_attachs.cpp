/*
 * A list of attachment entries with a panel of buttons. Each entry carries three data roles: the
 * stored row's ID (0 until stored), the local path (empty once stored) and the caption it was
 * first listed with. Every operation uses the ID and path to decide whether it works on the
 * database or on a local file. GetAttachmentList fills the list from storage, and addFiles appends
 * local entries. SaveAttachmentList stores the local entries and records them in m_lastStored, so
 * that FinishSave can mark them unstored again after the host's rollback. Deleting a stored entry
 * goes to the database at once, and m_readOnly blocks adding, deleting and renaming.
 */
#include "attachments_ui/frame_attachs.h"

#include "attachments_ui/attachment_opening.h"
#include "core/texts.h"
#include "shell/multilanguage.h"
#include "shell/ui_dialogs.h"

#include <QBoxLayout>
#include <QFileInfo>
#include <QListWidget>
#include <QPushButton>

namespace {
// The three item data roles: entryId and entryLocalFile read the first two, and the itemChanged
// handler reads the third.
constexpr int kIdRole = Qt::UserRole;
constexpr int kLocalFileRole = Qt::UserRole + 1;
constexpr int kFirstNameRole = Qt::UserRole + 2;  // the name the entry was listed with

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}
}  // namespace

TFrameAttachs::TFrameAttachs(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrameAttachs1"));
    lvAttachments = new QListWidget(this);
    lvAttachments->setObjectName(QStringLiteral("lvAttachments"));
    lvAttachments->setViewMode(QListView::IconMode);
    lvAttachments->setIconSize(QSize(32, 32));
    lvAttachments->setGridSize(QSize(110, 72));
    lvAttachments->setResizeMode(QListView::Adjust);
    lvAttachments->setMovement(QListView::Static);
    lvAttachments->setWordWrap(true);
    lvAttachments->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Editing starts on F2 or on a click on an already selected entry; setReadOnly switches this
    // off and later restores the same pair.
    lvAttachments->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);

    PanelAttachBottom = new QWidget(this);
    PanelAttachBottom->setObjectName(QStringLiteral("PanelAttachBottom"));
    btnAtAdd = button(PanelAttachBottom, "btnAtAdd", QStringLiteral("增加(&A)..."));
    btnAtDelete = button(PanelAttachBottom, "btnAtDelete", QStringLiteral("删除(&D)"));
    btnAtOpen = button(PanelAttachBottom, "btnAtOpen", QStringLiteral("打开(&O)..."));
    btnAtRename = button(PanelAttachBottom, "btnAtRename", QStringLiteral("重命名"));
    btnAtSaveAs = button(PanelAttachBottom, "btnAtSaveAs", QStringLiteral("另存为..."));
    m_buttonLayout = new QBoxLayout(QBoxLayout::LeftToRight, PanelAttachBottom);
    m_buttonLayout->setContentsMargins(0, 0, 0, 0);
    for (QPushButton* b : {btnAtAdd, btnAtDelete, btnAtOpen, btnAtRename, btnAtSaveAs})
        m_buttonLayout->addWidget(b);
    m_buttonLayout->addStretch(1);

    m_layout = new QBoxLayout(QBoxLayout::TopToBottom, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addWidget(lvAttachments, 1);
    m_layout->addWidget(PanelAttachBottom);

    connect(btnAtAdd, &QPushButton::clicked, this, &TFrameAttachs::addFromDialog);
    connect(btnAtDelete, &QPushButton::clicked, this, &TFrameAttachs::deleteSelected);
    connect(btnAtOpen, &QPushButton::clicked, this, &TFrameAttachs::openSelected);
    connect(btnAtRename, &QPushButton::clicked, this, &TFrameAttachs::renameSelected);
    connect(btnAtSaveAs, &QPushButton::clicked, this, &TFrameAttachs::saveSelectedAs);
    connect(lvAttachments, &QListWidget::itemSelectionChanged, this, &TFrameAttachs::updateButtons);
    connect(lvAttachments, &QListWidget::itemDoubleClicked, this, &TFrameAttachs::openSelected);
    connect(lvAttachments, &QListWidget::itemChanged, this, [](QListWidgetItem* item) {
        // An emptied caption takes the name back (the stored name, or the file's): a file is
        // never stored, opened or proposed without one.
        if (item->text().trimmed().isEmpty()) {
            // The first name is used, or the fixed word "attachment" when that is blank too.
            // setText emits itemChanged again, but the new text is not blank, so the second pass
            // changes nothing.
            const QString first = item->data(kFirstNameRole).toString();
            item->setText(first.trimmed().isEmpty() ? QStringLiteral("attachment") : first);
        }
    });
    // Texts are applied now and again on every language change.
    translate();
    connect(&LanguageNotifier::instance(), &LanguageNotifier::languageChanged, this, &TFrameAttachs::translate);
    updateButtons();
}

void TFrameAttachs::translate()
{
    // The frame sits in several windows; its texts are its own section's, so that every host
    // shows them without repeating them in its section (a host's own keys still win).
    for (QPushButton* b : {btnAtAdd, btnAtDelete, btnAtOpen, btnAtRename, btnAtSaveAs}) {
        // A button keeps its built-in caption or tooltip when the section has no text for a key
        // such as "btnAtAdd.Caption".
        const QString caption = FormValue(QStringLiteral("FrameAttachs"), b->objectName() + QStringLiteral(".Caption"));
        if (!caption.isEmpty())
            b->setText(caption);
        const QString hint = FormValue(QStringLiteral("FrameAttachs"), b->objectName() + QStringLiteral(".Hint"));
        if (!hint.isEmpty())
            b->setToolTip(hint);
    }
}

void TFrameAttachs::setButtonsAtRight(bool right)
{
    // Buttons at right: the list and the panel sit side by side with the buttons stacked.
    // Otherwise the list sits above a row of buttons.
    m_layout->setDirection(right ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_buttonLayout->setDirection(right ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

qint64 TFrameAttachs::entryId(const QListWidgetItem* item)
{
    return item->data(kIdRole).toLongLong();
}

QString TFrameAttachs::entryLocalFile(const QListWidgetItem* item)
{
    return item->data(kLocalFileRole).toString();
}

int TFrameAttachs::count() const
{
    return lvAttachments->count();
}

QListWidgetItem* TFrameAttachs::appendEntry(const QString& caption, qint64 id, const QString& localFile)
{
    // The icon comes from the caption's extension, not from the local path's.
    auto* item = new QListWidgetItem(AttachmentIcon(caption), caption, lvAttachments);
    item->setData(kIdRole, id);
    item->setData(kLocalFileRole, localFile);
    item->setData(kFirstNameRole, caption);
    // Every entry is editable; whether editing can start is decided by the view's edit triggers.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // An unstored entry shows its full local path as the tooltip; a stored one shows its caption.
    item->setToolTip(localFile.isEmpty() ? caption : localFile);
    return item;
}

QList<QListWidgetItem*> TFrameAttachs::selectedInListOrder() const
{
    QList<QListWidgetItem*> items;
    for (int i = 0; i < lvAttachments->count(); ++i)
        if (lvAttachments->item(i)->isSelected())
            items.append(lvAttachments->item(i));
    return items;
}

void TFrameAttachs::updateButtons()
{
    // Open and save-as need only a selection and work read-only as well. Add needs the edit right,
    // and delete and rename need both.
    const bool selected = !lvAttachments->selectedItems().isEmpty();
    btnAtAdd->setEnabled(!m_readOnly);
    for (QPushButton* b : {btnAtDelete, btnAtRename})
        b->setEnabled(selected && !m_readOnly);
    for (QPushButton* b : {btnAtOpen, btnAtSaveAs})
        b->setEnabled(selected);
}

void TFrameAttachs::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    lvAttachments->setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                                            : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    updateButtons();
}

void TFrameAttachs::FinishSave(bool committed)
{
    if (!committed) {
        for (const auto& [item, local] : std::as_const(m_lastStored)) {
            // Entries that are no longer in the list are skipped.
            if (lvAttachments->row(item) < 0)
                continue;
            // ID 0 with the local path again, so the next SaveAttachmentList stores the entry once
            // more.
            item->setData(kIdRole, qint64(0));
            item->setData(kLocalFileRole, local);
        }
    }
    // Cleared after either outcome; after a commit the entries keep their new IDs.
    m_lastStored.clear();
}

void TFrameAttachs::GetAttachmentList(const AttachmentOwner& owner)
{
    m_owner = owner;
    // Clearing also drops added entries that were never stored.
    lvAttachments->clear();
    QList<StoredAttachment> files;
    QString error;
    // Entries read before a failure are still listed, and the error is shown after them.
    const bool ok = LoadAttachments(*DM(), owner, &files, &error);
    for (const StoredAttachment& file : std::as_const(files))
        appendEntry(file.fileName, file.id, QString());
    if (!ok)
        ui::Message(MessageKind::Error, ErrorTitle(), error, this);
    updateButtons();
}

bool TFrameAttachs::SaveAttachmentList(const AttachmentOwner& owner, QString* error)
{
    m_owner = owner;
    return SaveAttachmentList(error);
}

bool TFrameAttachs::SaveAttachmentList(QString* error)
{
    // From here m_lastStored holds only the entries this call stores.
    m_lastStored.clear();
    QStringList failures;
    for (int i = 0; i < lvAttachments->count(); ++i) {
        QListWidgetItem* item = lvAttachments->item(i);
        const QString local = entryLocalFile(item);
        // Already stored entries are skipped, so a second call stores nothing twice.
        if (local.isEmpty())
            continue;
        QString failure;
        qint64 id = 0;
        // The trimmed caption becomes the stored name, so a rename before saving names the stored
        // file.
        if (StoreAttachment(*DM(), m_owner, local, item->text().trimmed(), &failure, &id)) {
            m_lastStored.append({item, local});
            item->setData(kIdRole, id);
            item->setData(kLocalFileRole, QString());
            continue;
        }
        // With `error` given, storing stops at the first failure. Entries stored earlier in this
        // call stay recorded in m_lastStored for FinishSave.
        if (error) {
            *error = failure;
            return false;
        }
        // Without `error`, each failure becomes a "caption: reason" line. The failed entry keeps
        // its local path and is tried again on the next save.
        failures.append(item->text() + QStringLiteral(": ") + failure);
    }
    if (failures.isEmpty())
        return true;
    ui::Message(MessageKind::Error, ErrorTitle(), TextByKey(QStringLiteral("attachstorefailed")) + u'\n' + failures.join(u'\n'),
                this);
    return false;
}

void TFrameAttachs::addFiles(const QStringList& files)
{
    if (m_readOnly)
        return;
    for (const QString& file : files)
        appendEntry(QFileInfo(file).fileName(), 0, QFileInfo(file).absoluteFilePath());
    updateButtons();
}

void TFrameAttachs::addFromDialog()
{
    // The dialog title is the button caption without its '&' mnemonic; an empty list adds nothing.
    addFiles(ui::OpenFileNames(btnAtAdd->text().remove(u'&'), QString(), QString(), this));
}

void TFrameAttachs::deleteSelected()
{
    if (m_readOnly)
        return;
    // Going back to front keeps takeItem from shifting the rows that are still to be visited.
    for (int i = lvAttachments->count() - 1; i >= 0; --i) {
        QListWidgetItem* item = lvAttachments->item(i);
        if (!item->isSelected())
            continue;
        // Only stored entries touch the database; unstored ones are only removed from the list.
        if (const qint64 id = entryId(item)) {
            QString error;
            if (!DeleteAttachment(*DM(), m_owner.table, id, &error)) {
                ui::Message(MessageKind::Error, ErrorTitle(), error, this);
                // The failing entry and those before it in this backward walk stay listed; entries
                // removed earlier are already gone.
                break;
            }
        }
        // takeItem leaves the item to the caller, so it is deleted here.
        delete lvAttachments->takeItem(i);
    }
    updateButtons();
}

void TFrameAttachs::openSelected()
{
    for (QListWidgetItem* item : selectedInListOrder()) {
        // A stored entry is extracted first; an added one is opened from its local path. In both
        // cases the caption is the name used in messages and in the program check.
        if (const qint64 id = entryId(item))
            OpenStoredAttachment(this, *DM(), m_owner.table, id, item->text());
        else
            OpenLocalAttachment(this, entryLocalFile(item), item->text());
    }
}

void TFrameAttachs::renameSelected()
{
    if (m_readOnly)
        return;
    // The current item is used when it is selected; otherwise the first selected entry in list
    // order.
    QListWidgetItem* item = lvAttachments->currentItem();
    if (!item || !item->isSelected()) {
        const QList<QListWidgetItem*> selected = selectedInListOrder();
        if (selected.isEmpty())
            return;
        item = selected.first();
    }
    lvAttachments->setFocus();
    lvAttachments->editItem(item);
}

void TFrameAttachs::saveSelectedAs()
{
    for (QListWidgetItem* item : selectedInListOrder()) {
        // The dialog asks before replacing an existing file.
        const QString target = ui::SaveFileName(btnAtSaveAs->text().remove(u'&'), SafeAttachmentFileName(item->text()),
                                                QString(), this);
        // An empty target skips only this entry; the next selected entry gets its own dialog.
        if (target.isEmpty())
            continue;
        QString error;
        const qint64 id = entryId(item);
        // A stored entry is written out from the database; an unstored one is copied from its
        // local file.
        const bool ok = id ? SaveAttachmentTo(*DM(), m_owner.table, id, target, &error)
                           : CopyFileReplacing(entryLocalFile(item), target, &error);
        if (!ok)
            ui::Message(MessageKind::Error, ErrorTitle(), error, this);
    }
}
