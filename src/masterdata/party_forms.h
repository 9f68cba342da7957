#pragma once
// Customers (客户信息) and suppliers (供应商信息): the lists on their region trees, the editors
// with the basic data, other contacts, other bank accounts and attachments, and the pickers. The
// operator's rights (edit, read, own records only) are taken from the logic in lists/party_list,
// which also holds every statement; these windows only drive it.
#include "lists/party_list.h"
#include "masterdata/basic_data_fl_input_form.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class TImpStringgrid;
class TFrameAttachs;

class TFrmPartyList : public TBasicDataFLInputForm {
    Q_OBJECT
public:
    TFrmPartyList(PartyKind kind, bool picker, QWidget* parent);

    PartyKind partyKind() const { return m_kind; }
    const PartyRights& rights() const { return m_rights; }
    bool isPicker() const { return m_picker; }
    // The number of the current row; empty when none.
    QString currentNumber() const;
    // Makes the row with this number the current one; false when the list does not show it.
    bool locateNumber(const QString& number);

    // The picker's choose button and pop-up item (null in a list window).
    // Set once a record was written or deleted here: the caller reloads its cache.
    bool bUpdate = false;

    // For tests and the per-customer price list: runs the editor on a new record (New) or the
    // current one (Edit); the editor is shown modally unless a hook works it.
    void newRecord() { NewRecord(); }
    void editRecord() { EditRecord(); }

protected:
    // Changes made here reach the selectors' caches when the window closes.
    bool FormCloseQuery() override;
    bool canEditClasses() const override { return m_rights.edit; }
    QString ownerRestriction() const override { return m_rights.ownerOnly; }
    bool mayShowAttachments() const override { return m_rights.read; }
    void BuildBaseSQL() override;
    void NewRecord() override;
    void EditRecord() override;
    void DeleteRecord() override;
    void ImportRecords() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs the editor; true when it saved.
    bool runEditor(const QString& number, const QString& proposedNumber);
    bool refuseWithoutRight();

    PartyKind m_kind;
    bool m_picker;
    PartyRights m_rights;
};

class TFrmCustomer : public TFrmPartyList {
    Q_OBJECT
public:
    explicit TFrmCustomer(QWidget* parent = nullptr, bool picker = false);
};
class TFrmGfdw : public TFrmPartyList {
    Q_OBJECT
public:
    explicit TFrmGfdw(QWidget* parent = nullptr, bool picker = false);
};
class TFrmGetCustomer : public TFrmCustomer {
    Q_OBJECT
public:
    explicit TFrmGetCustomer(QWidget* parent = nullptr);
};
class TFrmGetGfdw : public TFrmGfdw {
    Q_OBJECT
public:
    explicit TFrmGetGfdw(QWidget* parent = nullptr);
};

// The editor of one customer or supplier.
class TFrmPartyInput : public TBaseModalInputForm {
    Q_OBJECT
public:
    // `number` empty: a new record in `regionCode` with `proposedNumber`.
    TFrmPartyInput(PartyKind kind, const PartyRights& rights, const QString& number, const QString& proposedNumber,
                   const QString& regionCode, QWidget* parent);

    // Whether the record was found (editing) and the editor may be shown.
    bool loaded() const { return m_loaded; }
    // The number the record has after saving.
    QString savedNumber() const { return m_savedNumber; }

    QTabWidget* PageControl1;
    QLineEdit *EdtNO, *EdtName, *EdtAddress, *EdtZIPCode, *EdtTel, *EdtFax, *EdtTaxNo, *EdtBankOfDeposit, *EdtAccountNO,
        *EdtContact, *EdtContact_Tel, *EdtEmail, *EdtQQ, *EdtWeb, *EdtMemo;
    QComboBox *cboCategory, *cboOwner;
    QDateEdit* dtpDate;
    QTimeEdit* dtpTime;
    QCheckBox* chkBlock;
    QToolButton *btnMoreAutoNO, *btnEmail, *btnWeb;
    TImpStringgrid *sgContact, *sgAccount;
    TFrameAttachs* FrameAttachs1;

    // The web and e-mail buttons: false (after the message) when the text is no such address.
    bool openWeb();
    bool openMail();
    // Collects the input (what OK saves).
    PartyData input() const;

public Q_SLOTS:
    void accept() override;

protected:
    void FormShow() override;

private:
    QWidget* basicPage();
    QWidget* gridPage(const char* name, TImpStringgrid** grid, const QString& key, const QStringList& fallback);
    void fillGrid(TImpStringgrid* grid, const PartyGridRows& rows);
    PartyGridRows gridRows(const TImpStringgrid* grid) const;
    void updateTabCounts();

    PartyKind m_kind;
    PartyRights m_rights;
    QString m_originalNumber;  // empty: a new record
    QString m_loadedVersion;   // the stored record the editor shows (its save refuses a later change)
    QString m_savedNumber;
    QStringList m_regionCodes;
    bool m_loaded = true;
    QWidget *m_contactPage = nullptr, *m_accountPage = nullptr;
};

class TFrmCustomerInput : public TFrmPartyInput {
    Q_OBJECT
public:
    TFrmCustomerInput(const PartyRights& rights, const QString& number, const QString& proposed, const QString& region,
                      QWidget* parent = nullptr);
};
class TFrmGfdwInput : public TFrmPartyInput {
    Q_OBJECT
public:
    TFrmGfdwInput(const PartyRights& rights, const QString& number, const QString& proposed, const QString& region,
                  QWidget* parent = nullptr);
};

// For tests: works the editor instead of showing it modally; returns the dialog's result.
void SetPartyEditorHook(std::function<int(TFrmPartyInput&)> hook);

// For tests: what the e-mail and web buttons hand the checked address to (the desktop's handler).
void SetPartyAddressOpener(std::function<bool(const QString& url)> opener);

// Runs the picker; true with the chosen number. *changed: records were written in it (the data
// module's cache is then reloaded here).
bool PickParty(PartyKind kind, QWidget* parent, QString* number, bool* changed = nullptr);
// Registers the customer and supplier pickers with the selector frames.
void RegisterPartyPickers();
