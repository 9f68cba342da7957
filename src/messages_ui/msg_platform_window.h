#pragma once
// TfrmMsgPlatform: the operator's inbox and outbox. The list in front pages through the box; the
// selected message's text shows below it and its files, when it has any, beside the text, where
// they can be opened or saved. Messages are composed, answered, checked, deleted and exported
// from here. One window per main window.
#include "messages/message_store.h"
#include "shell/base_form.h"

#include <functional>

class MessageListModel;
class QAction;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QPushButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TFrmSendMsg;

class TfrmMsgPlatform : public TBaseMDIChildForm {
    Q_OBJECT
public:
    explicit TfrmMsgPlatform(TDM& dm, QWidget* parent = nullptr);

    // The box in front.
    MessageBox shownBox() const;
    QTreeView* shownList() const;
    MessageListModel* shownModel() const;
    // Shows a box (as its toggle button does) and selects its first message.
    void showBox(MessageBox box);
    // The main window brought the open platform to the front again (its counter button or menu):
    // the box in front is read again, so new messages the counter told of are listed.
    Q_INVOKABLE void WindowReopened() { showBox(shownBox()); }
    // The header of a list was clicked: sorts by that column, flipping the direction.
    void sortByColumn(int column);
    void selectAll();
    // Deletes the checked messages of the box in front (after the operator agreed).
    void deleteChecked();
    void exportShown();
    // Opens the send dialog: a new message, or an answer to the selected inbox message.
    void compose();
    void reply();
    // The files of the selected message.
    void openAttachment(QTreeWidgetItem* item);
    void saveAttachmentAs(QTreeWidgetItem* item);
    // Tests reach into the send dialog while it is open.
    static void SetDialogHook(std::function<void(TFrmSendMsg*)> hook);

    void LanguageChanged() override;

    QPushButton* btnMsg_In;
    QPushButton* btnMsg_Out;
    QPushButton* btnSend;
    QPushButton* btnReply;
    QPushButton* btnSelectAll;
    QPushButton* btnDelete;
    QPushButton* btnExport;
    QTreeView* lstInBox;
    QTreeView* lstOutBox;
    QPlainTextEdit* MemoMsgView;
    QWidget* PanelAttach;
    QLabel* PanelAttachHeader;
    QTreeWidget* lvAttachments;

protected:
    void FormShow() override;

private:
    QTreeView* makeList(MessageListModel* model, const char* name);
    void showMessage(const QModelIndex& index);
    void clearMessageView();
    void applyHeaders();
    void refreshCounter();
    void runSendDialog(TFrmSendMsg& dialog);

    TDM& m_dm;
    MessageListModel* m_inModel;
    MessageListModel* m_outModel;
    QStackedWidget* m_lists;
    QSplitter* m_bodySplitter;
    QAction* m_replyAction;
    QAction* m_exportInAction;
    QAction* m_exportOutAction;
    QAction* m_selectAllAction;
    QAction* m_deleteAction;
    QAction* m_openAttachmentAction;
    QAction* m_saveAttachmentAction;
    // The sort state both lists share: the column and the direction flag.
    int m_sortColumn = -1;
    bool m_sortFlag = false;
};
