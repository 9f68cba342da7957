#pragma once
// VoucherSession: the editing of notes in a note window, without the window. It knows whether a
// note is browsed, being entered or being edited, holds the stored note last loaded or saved,
// the position of that note in the list of stored notes and what the navigation allows from
// there, and goes through the storage for loading, saving, deleting, auditing and the memo.
//
// A window keeps the discount mode (bdrat) it was opened with even when the setting changes while
// it is open: the session is made with that mode, holds its note in it and converts from and to
// the setting of the moment when it loads and saves.
//
// ShownNote: what a note window shows, as texts, for the report and for tests: header fields,
// line cells and totals exactly as the operator sees them.
#include "vouchers/voucher_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class TDM;

enum class TEditStatus { desEdit, desAdd, desBrow };

class VoucherSession {
public:
    VoucherSession(TDM* dm, int kind, bool reverseDiscount);

    int kind() const { return m_kind; }
    bool reverseDiscount() const { return m_reverseDiscount; }
    TEditStatus status() const { return m_status; }
    bool isEditing() const { return m_status != TEditStatus::desBrow; }

    // The stored note last loaded or saved, its rates in the session's discount mode; an empty one
    // when there is none. While a note is entered this is still the one shown before it.
    const AXSCKD& note() const { return m_note; }
    QString voucherNo() const { return m_note.XSDHZ.VoucherNo; }
    // 0-based position in the stored notes ordered by OperatDate.
    qint64 recordNo() const { return m_recordNo; }
    // Whether the note shown is audited: the stored note has an audit date; a note being entered
    // (new, copied, offset) is not.
    bool isKept() const;

    // Who entered the note shown and when, who audited it and when (empty: not audited). For a
    // stored note these are its own; a new or copied note is entered by the operator now on the
    // business date, an offset keeps the original's; neither is audited.
    struct Stamp {
        QString operatorName, operatDate, auditor, auditDate;
    };
    const Stamp& stamp() const { return m_stamp; }

    struct Navigation {
        bool first = false, prior = false, next = false, last = false;
    };
    // Which moves make sense from the current position (whatever the edit state).
    Navigation navigation() const { return m_navigation; }

    // What a load found. `loaded` is false when nothing was loaded (the position did not change);
    // an unknown number or position loads an empty note. `message` tells what the storage
    // reported: lines whose item is gone, or the database error that stopped the load.
    struct Loaded {
        bool loaded = false;
        QString message;
    };
    Loaded first();
    Loaded prior();
    Loaded next();
    Loaded last();
    // Loads note `voucherNo`; the position is unchanged.
    Loaded load(const QString& voucherNo);

    // A new note is entered.
    void startNew();
    enum class EditStart { Started, NoNote, Refused };
    // The note shown is edited. NoNote when none is shown; Refused when it is audited (the
    // storage is asked, not the note in memory: another workstation may have audited it).
    EditStart startEdit();
    // A new note is entered starting from the one shown (for an offset only an audited one).
    // False when there is nothing to start from.
    bool startCopy(bool offset);
    // The note being entered or edited is dropped: back to browsing the note of before.
    void cancel();
    // Stores `collected` (the window's content, its rates in the session's mode) as the new note
    // or over the note being edited. On success it becomes the session's note and the session
    // browses it; on failure *error holds the user text and nothing changes.
    bool save(AXSCKD collected, QString* error);

    // Operations on the stored note shown (in browse).
    bool updateMemo(const QString& memo, QString* error);
    bool keepAccount(QString* error);
    bool deleteNote(QString* error);
    // Files attached to the note shown; 0 when none is shown or the count failed (logged).
    qint64 attachmentCount() const;

private:
    // The statements of navigation, each behind one call.
    // Stored notes of the kind; nullopt when the database could not count them (its text in *error).
    std::optional<qint64> storedCount(QString* error) const;
    Loaded loadAt(qint64 recordNo);
    // Loads the note at `recordNo`; the position and the buttons change only when that worked.
    Loaded moveTo(qint64 recordNo, const Navigation& navigation);
    // The loaded note, or an empty one when the load failed, becomes the session's note.
    Loaded take(bool ok, AXSCKD note, const QString& message);
    void stampFromNote();

    TDM* m_dm;
    int m_kind;
    bool m_reverseDiscount;
    TEditStatus m_status = TEditStatus::desBrow;
    AXSCKD m_note;
    qint64 m_recordNo = 0;
    Navigation m_navigation;
    Stamp m_stamp;
};

// A table of texts as a window shows it: per column the field name, the title and whether the
// column is masked (prices hidden from the operator); per data row the texts of its cells.
struct ShownTable {
    QStringList fields, captions;
    QList<bool> masked;
    QList<QStringList> rows;  // data rows, 0-based

    // A column by field name, else by caption (letter case ignored); -1 when none.
    int col(const QString& name) const;
    QString text(int col, int row) const { return rows.value(row).value(col); }
    // The text of column `field` in data row `row`; empty when either is absent.
    QString value(const QString& field, int row) const { return text(col(field), row); }
};

// A note as the window shows it. Header texts are the editors' (customer and salesman as
// "code - name"), the foot's labels and the invoice fields; a window without some field leaves it
// empty.
struct ShownNote {
    QString voucherNo, customer, contractNo, salesman, shipType, address, contact, contactTel, wagonNo;
    QString deliveryDate, deliveryTime;  // as the date and time editors show them
    QString wayOfSale, currency, exchangeRate, taxRate, memo;
    QString reserved[5];
    QString supplier;  // the supplier editor of a purchase note ("code - name")
    QString operatorName, operatDate, auditor, auditDate;
    QString invoiceDate, invoiceType, invoiceNo, invoiceAmount, invoiceMemo;
    ShownTable lines;   // the line grid without its title row (the titles are the captions)
    ShownTable totals;  // the totals row: one data row
};
