// The panes of the class tree window beside the list: the picture of the current record under
// the tree, the attachment pane, and the row handle over the current row.
#include "masterdata/basic_data_fl_input_form.h"

#include "core/class_codes.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "lists_ui/list_model.h"
#include "shell/dbgrid_h.h"
#include "shell/ui_dialogs.h"

#include "attachments/attachment_store.h"
#include "attachments_ui/attachment_opening.h"
#include "core/data_module.h"
#include "media/pictures.h"

#include <QDesktopServices>
#include <QHeaderView>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>

// ---------------------------------------------------------------- picture and attachments

void TBasicDataFLInputForm::currentRowChanged()
{
    // Runs in this order: the row handle first, then the attachments, then the picture.
    placeDragHandle();
    updateAttachmentTable();
    showPicture();
}

void TBasicDataFLInputForm::updateAttachmentTable()
{
    // The first key column of the grid names the attachment table of the list.
    static const QList<std::pair<QString, QString>> tables = {
        {QStringLiteral("PartNumber"), QStringLiteral("attachments")},
        {QStringLiteral("SupplierNO"), QStringLiteral("attachments_supplier")},
        {QStringLiteral("CustomerNO"), QStringLiteral("attachments_customer")},
        {QStringLiteral("WorkingNO"), QStringLiteral("attachments_person")},
    };
    atTable.clear();
    int keyCol = -1;
    QString keyColumn;
    // Columns are scanned from left to right, and the first column whose name matches one of the
    // four key names (case aside) fixes the table. atTable stays empty when no column matches, and
    // openAttachment later reads it.
    for (int col = 0; col < DBGrid1->columnCount() && atTable.isEmpty(); ++col)
        for (const auto& [column, table] : tables)
            if (DBGrid1->fieldName(col).compare(column, Qt::CaseInsensitive) == 0) {
                atTable = table;
                keyColumn = column;
                keyCol = col;
            }
    const int row = DBGrid1->GetRow();
    const QString key = row >= 0 && keyCol >= 0 ? Query1->value(row, keyCol).toString() : QString();
    // No current record (an empty page): no files of the record shown before stay in view.
    PanelAttachments->hide();
    lvAttachments->clear();
    if (key.isEmpty() || !mayShowAttachments())
        return;
    TDM* dm = DM();
    if (!dm)
        return;
    // The owner is built from the table, the key column, the master-data category and the row's
    // key.
    AttachmentOwner owner{atTable, keyColumn, kMasterDataAttachments, key};
    QList<StoredAttachment> files;
    // A failure is logged by the load; the pane then stays hidden.
    LoadAttachments(*dm, owner, &files, nullptr);
    for (const StoredAttachment& file : std::as_const(files)) {
        // Column 1 holds the attachment id as text; openAttachment reads it back from there.
        auto* item = new QTreeWidgetItem(lvAttachments, {file.fileName, QString::number(file.id)});
        item->setIcon(0, AttachmentIcon(file.fileName));
    }
    if (files.isEmpty())
        return;
    PanelAttachHeader->setText(FormatText(TextByKey(QStringLiteral("attach")), {QString::number(files.size())}));
    PanelAttachments->show();
    const int index = SplitterTree->indexOf(PanelAttachments);
    QList<int> sizes = SplitterTree->sizes();
    // A pane with no room yet takes max(60, tree/4) from the tree, and the tree keeps at least 1.
    // A tree of 400 gives 100 and keeps 300; a tree of 200 gives 60 and keeps 140.
    if (index > 0 && sizes.value(index) <= 0) {
        sizes[index] = std::max(60, sizes.first() / 4);
        sizes.first() = std::max(1, sizes.first() - sizes[index]);
        SplitterTree->setSizes(sizes);
    }
}

void TBasicDataFLInputForm::openAttachment(QTreeWidgetItem* item)
{
    // The id is 0 when there is no item or the text is not a number; such ids, and any id of 0 or
    // below, open nothing.
    const qint64 id = item ? item->text(1).toLongLong() : 0;
    if (id > 0 && DM())
        OpenStoredAttachment(this, *DM(), atTable, id, item->text(0));
}

void TBasicDataFLInputForm::showPicture()
{
    const int row = DBGrid1->GetRow();
    QString table, keyColumn;
    int keyCol = -1;
    // The first PartNumber or WorkingNO column wins, because the loop stops as soon as keyCol is
    // set.
    for (int col = 0; col < DBGrid1->columnCount() && keyCol < 0; ++col) {
        const QString field = DBGrid1->fieldName(col);
        if (field.compare(QLatin1String("PartNumber"), Qt::CaseInsensitive) == 0) {
            table = QStringLiteral("wz");
            keyColumn = QStringLiteral("PartNumber");
            keyCol = col;
        } else if (field.compare(QLatin1String("WorkingNO"), Qt::CaseInsensitive) == 0) {
            table = QStringLiteral("person");
            keyColumn = QStringLiteral("WorkingNO");
            keyCol = col;
        }
    }
    const QString key = row >= 0 && keyCol >= 0 ? Query1->value(row, keyCol).toString() : QString();
    if (key.isEmpty()) {
        // A row with an empty key leaves the box and the last picture as they were; the box is
        // hidden only when there is no row or no key column.
        if (row < 0 || keyCol < 0)
            ScrollBox1->hide();
        return;
    }
    QImage picture;
    if (!LoadPicture(table, keyColumn, key, &picture, QStringLiteral("Photograph_thumb"))) {
        // Clearing the key makes openPicture do nothing until a picture loads again.
        m_pictureKey.clear();
        Image1->clear();
        ScrollBox1->hide();
        return;
    }
    m_pictureTable = table;
    m_pictureKeyColumn = keyColumn;
    m_pictureKey = key;
    if (!ScrollBox1->isVisible()) {
        ScrollBox1->show();
        // A box shown for the first time gets the stored height, else a third of the tree's room;
        // a height the operator chose (even one pixel) stays.
        QList<int> sizes = SplitterTree->sizes();
        // The last splitter slot is taken as the picture box. With a total of 600 and no stored
        // height, the box gets 200 and the tree 400; a stored 0 becomes 1.
        if (sizes.last() <= 0) {
            int total = 0;
            for (int size : std::as_const(sizes))
                total += size;
            sizes.last() = m_storedPictureHeight >= 0 ? std::max(1, m_storedPictureHeight) : std::max(60, total / 3);
            sizes.first() = std::max(1, total - sizes.last());
            SplitterTree->setSizes(sizes);
        }
    }
    const QSize room = ScrollBox1->viewport()->size() - QSize(4, 4);
    QPixmap pixmap = QPixmap::fromImage(picture);
    // Pictures are only scaled down, never up, and the room is kept at least 16x16. An 800x600
    // thumbnail in a room of 196x146 becomes about 195x146.
    if (pixmap.width() > room.width() || pixmap.height() > room.height())
        pixmap = pixmap.scaled(room.expandedTo(QSize(16, 16)), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    Image1->setPixmap(pixmap);
}

void TBasicDataFLInputForm::openPicture()
{
    // Saves the full "Photograph" field, not the thumbnail, to a file and opens it with the
    // system's viewer; nothing opens if no picture is loaded or the save fails.
    if (m_pictureKey.isEmpty())
        return;
    QString file;
    if (!SaveBlobToFile(m_pictureTable, m_pictureKeyColumn, m_pictureKey, &file, QStringLiteral("Photograph"),
                        PictureViewBaseName(m_pictureKey)))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}
