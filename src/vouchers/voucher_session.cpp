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
    : dm_(dm), kind_(kind), reverseDiscount_(reverseDiscount)
{
}

bool VoucherSession::isKept() const
{
    return status_ != TEditStatus::desAdd && !note_.XSDHZ.KeepingAccountDate.isEmpty();
}

// --- Loading and navigation ----------------------------------------------------------------------

std::optional<qint64> VoucherSession::storedCount(QString* error) const
{
    if (!dm_)
        return 0;
    QMutexLocker locker(&dm_->mutex);
    return dm_->CountRows(VoucherHeaderTable(kind_), error);
}

VoucherSession::Loaded VoucherSession::take(bool ok, AXSCKD note, const QString& message)
{
    if (!ok)
        note = AXSCKD{};
    // The storage gives the rates in the mode the setting has now; the session keeps its own.
    ConvertDiscountRates(note, Options().bdrat, reverseDiscount_);
    note_ = std::move(note);
    stampFromNote();
    return {true, message};
}

VoucherSession::Loaded VoucherSession::loadAt(qint64 recordNo)
{
    AXSCKD note;
    QString message;
    const bool ok = dm_ && GetAXSCKD(*dm_, recordNo, note, &message);
    return take(ok, std::move(note), message);
}

VoucherSession::Loaded VoucherSession::load(const QString& voucherNo)
{
    AXSCKD note;
    QString message;
    const bool ok = dm_ && GetAXSCKD(*dm_, voucherNo, note, &message);
    return take(ok, std::move(note), message);
}

VoucherSession::Loaded VoucherSession::first()
{
    Loaded result;
    // Already at the start: the note shown stays as it is.
    if (recordNo_ != 0) {
        recordNo_ = 0;
        result = loadAt(recordNo_);
    }
    navigation_ = {recordNo_ != 0, recordNo_ != 0, true, true};
    return result;
}

VoucherSession::Loaded VoucherSession::prior()
{
    recordNo_ = std::max<qint64>(0, recordNo_ - 1);
    Loaded result = loadAt(recordNo_);
    navigation_ = {recordNo_ != 0, recordNo_ != 0, true, true};
    return result;
}

VoucherSession::Loaded VoucherSession::next()
{
    QString error;
    const std::optional<qint64> stored = storedCount(&error);
    // "Could not count" is not "no notes": the shown note stays and the operator is told.
    if (!stored)
        return {false, error};
    const qint64 count = *stored;
    recordNo_ = count == 0 ? 0 : std::min(count - 1, recordNo_ + 1);
    Loaded result = loadAt(recordNo_);
    navigation_ = {true, true, recordNo_ + 1 < count, recordNo_ + 1 < count};
    return result;
}

VoucherSession::Loaded VoucherSession::last()
{
    QString error;
    const std::optional<qint64> stored = storedCount(&error);
    if (!stored)
        return {false, error};
    const qint64 count = *stored;
    recordNo_ = count == 0 ? 0 : count - 1;
    Loaded result = loadAt(recordNo_);
    navigation_ = {true, true, false, false};
    return result;
}

// --- Editing -------------------------------------------------------------------------------------

void VoucherSession::startNew()
{
    status_ = TEditStatus::desAdd;
    stamp_ = {CurrentUser().UserName, FormatSQLDateTime(BusinessDate()), QString(), QString()};
}

VoucherSession::EditStart VoucherSession::startEdit()
{
    if (voucherNo().isEmpty())
        return EditStart::NoNote;
    if (dm_ && IsVoucherKeepedAccount(*dm_, kind_, voucherNo()))
        return EditStart::Refused;
    status_ = TEditStatus::desEdit;
    return EditStart::Started;
}

bool VoucherSession::startCopy(bool offset)
{
    if (isEditing() || voucherNo().isEmpty() || (offset && !isKept()))
        return false;
    status_ = TEditStatus::desAdd;
    stamp_.auditor.clear();
    stamp_.auditDate.clear();
    if (!offset) {
        stamp_.operatorName = CurrentUser().UserName;
        stamp_.operatDate = FormatSQLDateTime(BusinessDate());
    }
    return true;
}

void VoucherSession::cancel()
{
    status_ = TEditStatus::desBrow;
    stampFromNote();
}

void VoucherSession::stampFromNote()
{
    const RecXSDHZ& h = note_.XSDHZ;
    stamp_ = {h.Operator, h.OperatDate, h.KAName, h.KeepingAccountDate};
}

bool VoucherSession::save(AXSCKD collected, QString* error)
{
    if (!isEditing())
        return false;
    if (!dm_) {
        if (error)
            error->clear();
        return false;
    }
    // A save replaces the note it started from; an edit only while nobody else changed it.
    collected.OldVoucherNO = note_.XSDHZ.VoucherNo;
    collected.StoredFingerprint = status_ == TEditStatus::desEdit ? note_.StoredFingerprint : QString();
    ConvertDiscountRates(collected, reverseDiscount_, Options().bdrat);
    if (!SaveXSCKD(*dm_, collected, status_ == TEditStatus::desAdd, error, false))
        return false;
    ConvertDiscountRates(collected, Options().bdrat, reverseDiscount_);
    note_ = std::move(collected);
    note_.OldVoucherNO = note_.XSDHZ.VoucherNo;
    status_ = TEditStatus::desBrow;
    stampFromNote();
    return true;
}

// --- The stored note shown -----------------------------------------------------------------------

bool VoucherSession::updateMemo(const QString& memo, QString* error)
{
    if (isEditing() || voucherNo().isEmpty() || !dm_)
        return false;
    if (!UpdateVoucherMemo(*dm_, kind_, voucherNo(), memo, error))
        return false;
    // The stored note changed: take it up again so that a later edit is saved over this version.
    AXSCKD note;
    if (GetAXSCKD(*dm_, voucherNo(), note)) {
        ConvertDiscountRates(note, Options().bdrat, reverseDiscount_);
        note_ = std::move(note);
        stampFromNote();
    } else {
        note_.XSDHZ.Memo = memo;
    }
    return true;
}

bool VoucherSession::keepAccount(QString* error)
{
    if (isEditing() || voucherNo().isEmpty() || !dm_)
        return false;
    return KeepingAccount(*dm_, kind_, voucherNo(), error);
}

bool VoucherSession::deleteNote(QString* error)
{
    if (isEditing() || voucherNo().isEmpty() || !dm_)
        return false;
    return DeleteVoucher(*dm_, kind_, voucherNo(), error);
}

qint64 VoucherSession::attachmentCount() const
{
    if (!dm_ || voucherNo().isEmpty())
        return 0;
    return CountVoucherAttachments(*dm_, kind_, voucherNo()).value_or(0);
}

// --- ShownTable ----------------------------------------------------------------------------------

int ShownTable::col(const QString& name) const
{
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
