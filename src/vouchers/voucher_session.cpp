/*
 * VoucherSession holds one note of its kind, its edit status, the operator and audit stamp, and
 * the record position with four navigation flags. Reads go through take, which converts the
 * discount rates from the mode the setting has now into the session's own mode and refreshes the
 * stamp. A save converts them back for the storage and again afterwards. Edits begin with
 * startNew, startEdit or startCopy and end with save or cancel. Memo, keep-account and delete need
 * browsing mode and a voucher number. ShownTable::col finds a column by field name first, then by
 * caption.
 */
#include "vouchers/voucher_session.h"

#include "core/data_module.h"
#include "core/number_text.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "vouchers/voucher_storage.h"

#include <QMutexLocker>

#include <algorithm>
#include <utility>

VoucherSession::VoucherSession(TDM* dm, int kind, bool reverseDiscount)
    : m_dm(dm), m_kind(kind), m_reverseDiscount(reverseDiscount)
{
}

bool VoucherSession::isKept() const
{
    // A new note is never kept, even if the note it was copied from carries a keeping date.
    return m_status != TEditStatus::desAdd && !m_note.XSDHZ.KeepingAccountDate.isEmpty();
}

// --- Loading and navigation ----------------------------------------------------------------------

std::optional<qint64> VoucherSession::storedCount(QString* error) const
{
    // With no data module the count is 0, not a failure, so next and last move to position 0.
    if (!m_dm)
        return 0;
    QMutexLocker locker(&m_dm->mutex);
    return m_dm->CountRows(VoucherHeaderTable(m_kind), error);
}

VoucherSession::Loaded VoucherSession::take(bool ok, AXSCKD note, const QString& message)
{
    // take always reports the note as loaded; a failed read leaves the session holding an empty
    // note.
    if (!ok)
        note = AXSCKD{};
    // The storage gives the rates in the mode the setting has now; the session keeps its own.
    ConvertDiscountRates(note, Options().bdrat, m_reverseDiscount);
    m_note = std::move(note);
    stampFromNote();
    return {true, message};
}

VoucherSession::Loaded VoucherSession::loadAt(qint64 recordNo)
{
    AXSCKD note;
    QString message;
    const bool ok = m_dm && GetAXSCKD(*m_dm, recordNo, note, &message);
    // A failure with a message is the database's, not "no note there": the shown note stays.
    if (!ok && !message.isEmpty())
        return {false, message};
    return take(ok, std::move(note), message);
}

VoucherSession::Loaded VoucherSession::load(const QString& voucherNo)
{
    AXSCKD note;
    QString message;
    const bool ok = m_dm && GetAXSCKD(*m_dm, voucherNo, note, &message);
    return take(ok, std::move(note), message);
}

VoucherSession::Loaded VoucherSession::moveTo(qint64 recordNo, const Navigation& navigation)
{
    const Loaded result = loadAt(recordNo);
    // The position and the buttons follow only a note read (or a position found empty).
    if (result.loaded) {
        m_recordNo = recordNo;
        m_navigation = navigation;
    }
    return result;
}

VoucherSession::Loaded VoucherSession::first()
{
    // Already at the start: the note shown stays as it is.
    if (m_recordNo == 0) {
        // These are the same flags that moveTo(0) would set, so the buttons agree whichever path
        // is taken.
        m_navigation = {false, false, true, true};
        return {};
    }
    return moveTo(0, {false, false, true, true});
}

VoucherSession::Loaded VoucherSession::prior()
{
    // The target is clamped at 0: from record 3 it is 2 with all four flags true, and from record
    // 1 it is 0 with the first two flags false.
    const qint64 target = std::max<qint64>(0, m_recordNo - 1);
    return moveTo(target, {target != 0, target != 0, true, true});
}

VoucherSession::Loaded VoucherSession::next()
{
    QString error;
    const std::optional<qint64> stored = storedCount(&error);
    // "Could not count" is not "no notes": the shown note stays and the operator is told.
    if (!stored)
        return {false, error};
    const qint64 count = *stored;
    // The target stops at the last record: with count 5 at record 4 it stays 4, and 5 < 5 clears
    // the last two flags. A count of 0 targets 0.
    const qint64 target = count == 0 ? 0 : std::min(count - 1, m_recordNo + 1);
    return moveTo(target, {true, true, target + 1 < count, target + 1 < count});
}

VoucherSession::Loaded VoucherSession::last()
{
    QString error;
    const std::optional<qint64> stored = storedCount(&error);
    if (!stored)
        return {false, error};
    const qint64 count = *stored;
    return moveTo(count == 0 ? 0 : count - 1, {true, true, false, false});
}

// --- Editing -------------------------------------------------------------------------------------

void VoucherSession::startNew()
{
    m_status = TEditStatus::desAdd;
    // Only the status and the stamp are reset; m_note keeps the previous note until the window's
    // save replaces it.
    m_stamp = {CurrentUser().UserName, FormatSQLDateTime(BusinessDate()), QString(), QString()};
}

VoucherSession::EditStart VoucherSession::startEdit()
{
    if (voucherNo().isEmpty())
        return EditStart::NoNote;
    // The storage is asked whether the stored note is kept, not the loaded copy.
    if (m_dm && IsVoucherKeepedAccount(*m_dm, m_kind, voucherNo()))
        return EditStart::Refused;
    m_status = TEditStatus::desEdit;
    return EditStart::Started;
}

bool VoucherSession::startCopy(bool offset)
{
    // An offset copy is allowed only from a kept note and keeps its original operator stamp; a
    // plain copy takes the current operator and business date.
    if (isEditing() || voucherNo().isEmpty() || (offset && !isKept()))
        return false;
    m_status = TEditStatus::desAdd;
    m_stamp.auditor.clear();
    m_stamp.auditDate.clear();
    if (!offset) {
        m_stamp.operatorName = CurrentUser().UserName;
        m_stamp.operatDate = FormatSQLDateTime(BusinessDate());
    }
    return true;
}

void VoucherSession::cancel()
{
    m_status = TEditStatus::desBrow;
    stampFromNote();
}

void VoucherSession::stampFromNote()
{
    const RecXSDHZ& h = m_note.XSDHZ;
    m_stamp = {h.Operator, h.OperatDate, h.KAName, h.KeepingAccountDate};
}

bool VoucherSession::save(AXSCKD collected, QString* error)
{
    if (!isEditing())
        return false;
    if (!m_dm) {
        if (error)
            error->clear();
        return false;
    }
    // A save replaces the note it started from; an edit only while nobody else changed it.
    collected.OldVoucherNO = m_note.XSDHZ.VoucherNo;
    collected.StoredFingerprint = m_status == TEditStatus::desEdit ? m_note.StoredFingerprint : QString();
    ConvertDiscountRates(collected, m_reverseDiscount, Options().bdrat);
    if (!SaveXSCKD(*m_dm, collected, m_status == TEditStatus::desAdd, error, false))
        return false;
    ConvertDiscountRates(collected, Options().bdrat, m_reverseDiscount);
    m_note = std::move(collected);
    // After the save the old number equals the new one, so a later edit replaces this note.
    m_note.OldVoucherNO = m_note.XSDHZ.VoucherNo;
    m_status = TEditStatus::desBrow;
    stampFromNote();
    return true;
}

// --- The stored note shown -----------------------------------------------------------------------

bool VoucherSession::updateMemo(const QString& memo, QString* error)
{
    if (isEditing() || voucherNo().isEmpty() || !m_dm)
        return false;
    if (!UpdateVoucherMemo(*m_dm, m_kind, voucherNo(), memo, error))
        return false;
    // The stored note changed: take it up again so that a later edit is saved over this version.
    AXSCKD note;
    if (GetAXSCKD(*m_dm, voucherNo(), note)) {
        ConvertDiscountRates(note, Options().bdrat, m_reverseDiscount);
        m_note = std::move(note);
        stampFromNote();
    } else {
        // If the re-read fails, only the memo changes locally and the earlier fingerprint stays.
        m_note.XSDHZ.Memo = memo;
    }
    return true;
}

bool VoucherSession::keepAccount(QString* error)
{
    if (isEditing() || voucherNo().isEmpty() || !m_dm)
        return false;
    return KeepingAccount(*m_dm, m_kind, voucherNo(), error);
}

bool VoucherSession::deleteNote(QString* error)
{
    if (isEditing() || voucherNo().isEmpty() || !m_dm)
        return false;
    return DeleteVoucher(*m_dm, m_kind, voucherNo(), error);
}

qint64 VoucherSession::attachmentCount() const
{
    if (!m_dm || voucherNo().isEmpty())
        return 0;
    // A count that fails is shown as 0.
    return CountVoucherAttachments(*m_dm, m_kind, voucherNo()).value_or(0);
}

// --- ShownTable ----------------------------------------------------------------------------------

int ShownTable::col(const QString& name) const
{
    // An empty name matches nothing. Fields are searched before captions, so a field name wins
    // over another column's equal caption, and empty entries never match.
    if (name.isEmpty())
        return -1;
    for (int c = 0; c < fields.size(); ++c)
        if (!fields[c].isEmpty() && fields[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    for (int c = 0; c < captions.size(); ++c)
        if (!captions[c].isEmpty() && captions[c].compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}
