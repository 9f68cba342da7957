#pragma once
// TFrmSendMsg: composes a message to one operator or to everybody, with files attached, and
// sends it when confirmed. A message that cannot be sent keeps the dialog open with its text, so
// nothing typed is lost; nobody has received anything then.
#include "messages/message_store.h"
#include "shell/base_form.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;
class QTreeWidget;
class TKeyComboBox;

class TFrmSendMsg : public TBaseModalForm {
    Q_OBJECT
public:
    TFrmSendMsg(TDM& dm, QWidget* parent = nullptr);

    // A reply: the receiver fixed to the message's sender, the title "Re:" + the title, no
    // broadcast.
    void prepareReply(int senderId, const QString& title);
    // The files already listed (tests, and a caller that attaches files itself).
    void addFiles(const QStringList& paths);
    const SendOutcome& outcome() const { return m_outcome; }

    void accept() override;

    TKeyComboBox* cboReceiver;
    QCheckBox* chkSendToEveryBody;
    QCheckBox* chkSaveToOutBox;
    QLineEdit* lbedtanswertitle;
    QPlainTextEdit* Memo2;
    QTreeWidget* lvAttachments;
    QToolButton* btnAttachment;
    QAction* atAdd;
    QAction* atDelete;
    QAction* atOpen;

private:
    void fillReceivers();
    void broadcastToggled(bool on);
    void addFromDialog();
    void deleteSelected();
    void openSelected();

    TDM& m_dm;
    QList<OperatorEntry> m_operators;
    SendOutcome m_outcome;
    int m_goneReceiver = 0;  // the sender a reply was meant for, deleted since
};
