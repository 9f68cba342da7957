// The editing session behind the note window, without widgets, on the demo company database:
// its states, the navigation through the stored notes (at the ends and over an empty table),
// "is kept" taken from the stored note and the window's discount mode kept over load and save.
#include "core/data_module.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "core/settings.h"
#include "support/test_env.h"
#include "vouchers/voucher_session.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// The demo notes in the order of their creation.
const char* const kNotes[] = {"202612010001", "202612030001", "202612050001", "202612080001", "202612100001"};
// 202612010001 and 202612030001 are audited; line 2 of 202612100001 is charged 95 % (stored DR).
const QString kDiscounted = QStringLiteral("202612100001");

class VoucherSessionTest : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        // The administrator on the demo notes, on the day after the last of them.
        Options() = ProcessOptions{};
        RecUSER administrator;
        administrator.UserName = QStringLiteral("Administrator");
        administrator.DraftSellingBill = administrator.KeepingAccountsOfSBill = true;
        CurrentUser() = administrator;
        BusinessDate() = QDateTime(QDate(2026, 12, 13), QTime(10, 15, 0));
        loadDemoData();
        ASSERT_TRUE(connectCompany());
    }
    void TearDown() override
    {
        Options() = ProcessOptions{};
        CurrentUser() = RecUSER{};
    }
    QString text(const QString& sql)
    {
        auto rs = company.connection().query(sql);
        return rs.next() ? rs.text(0) : QStringLiteral("<none>");
    }
    double storedRate(const QString& voucherNo, int line)
    {
        auto rs = company.connection().query(
            QStringLiteral("select DR from xsd where VoucherNO='%1' and No=%2").arg(voucherNo).arg(line));
        return rs.next() ? rs.toDouble(0) : -1;
    }
};

using Nav = VoucherSession::Navigation;

void expectNavigation(const VoucherSession& s, Nav expected)
{
    const Nav n = s.navigation();
    EXPECT_EQ(n.first, expected.first);
    EXPECT_EQ(n.prior, expected.prior);
    EXPECT_EQ(n.next, expected.next);
    EXPECT_EQ(n.last, expected.last);
}

}  // namespace

TEST_F(VoucherSessionTest, NavigationWalksTheStoredNotesAndStaysAtTheEnds)
{
    VoucherSession s(&dm, kDeliveryNote, false);
    EXPECT_EQ(s.voucherNo(), QString());
    const struct Step {
        const char* name;
        VoucherSession::Loaded (VoucherSession::*move)();
        bool loads;
        qint64 position;
        Nav navigation;
    } steps[] = {
        {"last", &VoucherSession::last, true, 4, {true, true, false, false}},
        {"next at the end", &VoucherSession::next, true, 4, {true, true, false, false}},
        {"prior", &VoucherSession::prior, true, 3, {true, true, true, true}},
        {"first", &VoucherSession::first, true, 0, {false, false, true, true}},
        {"first at the start", &VoucherSession::first, false, 0, {false, false, true, true}},
        {"prior at the start", &VoucherSession::prior, true, 0, {false, false, true, true}},
        {"next", &VoucherSession::next, true, 1, {true, true, true, true}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const VoucherSession::Loaded loaded = (s.*step.move)();
        EXPECT_EQ(loaded.loaded, step.loads);
        EXPECT_EQ(loaded.message, QString());
        EXPECT_EQ(s.recordNo(), step.position);
        EXPECT_EQ(s.voucherNo(), QLatin1String(kNotes[step.position]));
        EXPECT_EQ(s.note().XSDHZ.VoucherNo, QLatin1String(kNotes[step.position]));
        expectNavigation(s, step.navigation);
        EXPECT_EQ(s.status(), TEditStatus::desBrow);
    }
    // A number loads that note and leaves the position where it was.
    EXPECT_TRUE(s.load(QStringLiteral("202612080001")).loaded);
    EXPECT_EQ(s.voucherNo(), QStringLiteral("202612080001"));
    EXPECT_EQ(s.recordNo(), 1);
    EXPECT_EQ(s.note().XSDS.size(), 3);
    // An unknown number shows an empty note.
    EXPECT_TRUE(s.load(QStringLiteral("NO-SUCH")).loaded);
    EXPECT_EQ(s.voucherNo(), QString());
    EXPECT_TRUE(s.note().XSDS.isEmpty());
}

TEST_F(VoucherSessionTest, AnEmptyTableGivesAnEmptyNoteAtPositionZero)
{
    company.connection().exec(QStringLiteral("delete from xsd"));
    company.connection().exec(QStringLiteral("delete from xsdhz"));
    VoucherSession s(&dm, kDeliveryNote, false);
    const struct {
        const char* name;
        VoucherSession::Loaded (VoucherSession::*move)();
        Nav navigation;
    } steps[] = {
        {"last", &VoucherSession::last, {true, true, false, false}},
        {"next", &VoucherSession::next, {true, true, false, false}},
        {"prior", &VoucherSession::prior, {false, false, true, true}},
        {"first", &VoucherSession::first, {false, false, true, true}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        (s.*step.move)();
        EXPECT_EQ(s.recordNo(), 0);
        EXPECT_EQ(s.voucherNo(), QString());
        EXPECT_TRUE(s.note().XSDS.isEmpty());
        expectNavigation(s, step.navigation);
    }
    EXPECT_FALSE(s.isKept());
    // Without a note, editing means entering a new one; nothing is there to copy or change.
    EXPECT_EQ(s.startEdit(), VoucherSession::EditStart::NoNote);
    EXPECT_EQ(s.status(), TEditStatus::desBrow);
    EXPECT_FALSE(s.startCopy(false));
    QString error;
    EXPECT_FALSE(s.updateMemo(QStringLiteral("x"), &error));
    EXPECT_FALSE(s.deleteNote(&error));
    EXPECT_EQ(s.attachmentCount(), 0);
}

TEST_F(VoucherSessionTest, ALostServerIsToldAndTheNoteStaysWhereItWas)
{
    // Counting or reading the stored notes fails: that is not "no notes", so no move jumps to an
    // empty note but leaves the shown note where it was and says why.
    testenv::UseLanguage(QStringLiteral("ENGLISH"));
    VoucherSession s(&dm, kDeliveryNote, false);
    s.first();
    s.next();
    ASSERT_EQ(s.voucherNo(), QString::fromLatin1(kNotes[1]));
    const Nav before = s.navigation();
    dm.dmglobal.close();
    for (auto move : {&VoucherSession::first, &VoucherSession::prior, &VoucherSession::next, &VoucherSession::last}) {
        const VoucherSession::Loaded result = (s.*move)();
        EXPECT_FALSE(result.loaded);
        EXPECT_TRUE(result.message.contains(QLatin1String("2006"))) << result.message.toStdString();
        EXPECT_EQ(s.recordNo(), 1);
        EXPECT_EQ(s.voucherNo(), QString::fromLatin1(kNotes[1]));
        expectNavigation(s, before);
    }
}

TEST_F(VoucherSessionTest, EditSaveBrowseAndNewCancel)
{
    VoucherSession s(&dm, kDeliveryNote, false);
    s.last();
    ASSERT_EQ(s.voucherNo(), kDiscounted);

    // browse → edit → save → browse: the note saved is the session's note and the stored one.
    ASSERT_EQ(s.startEdit(), VoucherSession::EditStart::Started);
    EXPECT_EQ(s.status(), TEditStatus::desEdit);
    EXPECT_TRUE(s.isEditing());
    AXSCKD edited = s.note();
    edited.XSDHZ.Memo = QStringLiteral("改过 \"引号\"");
    QString error;
    ASSERT_TRUE(s.save(edited, &error)) << error.toStdString();
    EXPECT_EQ(s.status(), TEditStatus::desBrow);
    EXPECT_EQ(s.note().XSDHZ.Memo, QStringLiteral("改过 \"引号\""));
    EXPECT_EQ(s.note().OldVoucherNO, kDiscounted);
    EXPECT_EQ(text(QStringLiteral("select Memo from xsdhz where VoucherNO='202612100001'")), QStringLiteral("改过 \"引号\""));
    // The saved version is the base of the next edit: saving it again is not taken for a
    // change made elsewhere.
    ASSERT_EQ(s.startEdit(), VoucherSession::EditStart::Started);
    ASSERT_TRUE(s.save(s.note(), &error)) << error.toStdString();
    // Saving in browse does nothing.
    EXPECT_FALSE(s.save(s.note(), &error));

    // add → cancel: back to the note of before, nothing stored.
    const QString stored = text(QStringLiteral("select count(*) from xsdhz"));
    s.startNew();
    EXPECT_EQ(s.status(), TEditStatus::desAdd);
    s.cancel();
    EXPECT_EQ(s.status(), TEditStatus::desBrow);
    EXPECT_EQ(s.voucherNo(), kDiscounted);
    EXPECT_EQ(text(QStringLiteral("select count(*) from xsdhz")), stored);

    // A new note saved from a copy is stored under its own number and becomes the session's note.
    ASSERT_TRUE(s.startCopy(false));
    AXSCKD copy = s.note();
    copy.XSDHZ.VoucherNo = QStringLiteral("202612130001");
    ASSERT_TRUE(s.save(copy, &error)) << error.toStdString();
    EXPECT_EQ(s.voucherNo(), QStringLiteral("202612130001"));
    EXPECT_EQ(text(QStringLiteral("select count(*) from xsd where VoucherNO='202612130001'")), QStringLiteral("3"));
    // The note it was copied from is still there.
    EXPECT_EQ(text(QStringLiteral("select count(*) from xsd where VoucherNO='202612100001'")), QStringLiteral("3"));
}

TEST_F(VoucherSessionTest, AnAuditedNoteIsKeptAndRefusesToBeEdited)
{
    VoucherSession s(&dm, kDeliveryNote, false);
    // A window opens on the last note and moves from there.
    s.last();
    s.first();
    ASSERT_EQ(s.voucherNo(), QLatin1String(kNotes[0]));
    EXPECT_TRUE(s.isKept());
    EXPECT_EQ(s.startEdit(), VoucherSession::EditStart::Refused);
    EXPECT_EQ(s.status(), TEditStatus::desBrow);
    // An offset starts from it as a new note, which is not audited.
    ASSERT_TRUE(s.startCopy(true));
    EXPECT_EQ(s.status(), TEditStatus::desAdd);
    EXPECT_FALSE(s.isKept());
    s.cancel();
    EXPECT_TRUE(s.isKept());

    // An unaudited note: no offset; the audit is read back from the stored note.
    s.last();
    EXPECT_FALSE(s.isKept());
    EXPECT_FALSE(s.startCopy(true));
    QString error;
    ASSERT_TRUE(s.keepAccount(&error)) << error.toStdString();
    // The note in memory still is the one loaded before the audit ...
    EXPECT_FALSE(s.isKept());
    // ... until it is loaded again.
    s.load(s.voucherNo());
    EXPECT_TRUE(s.isKept());
    EXPECT_EQ(s.note().XSDHZ.KAName, QStringLiteral("Administrator"));
    EXPECT_EQ(s.startEdit(), VoucherSession::EditStart::Refused);

    // Audited by another workstation after this one loaded it: the edit is still refused.
    s.load(QLatin1String(kNotes[2]));
    ASSERT_FALSE(s.isKept());
    company.connection().exec(QStringLiteral(
        "update xsdhz set KAName='other', KeepingAccountDate='2026-12-13 10:00:00' where VoucherNO='202612050001'"));
    EXPECT_EQ(s.startEdit(), VoucherSession::EditStart::Refused);
}

TEST_F(VoucherSessionTest, TheStampSaysWhoEnteredAndAuditedTheNote)
{
    // An audited note entered by someone else; the session's operator is "Administrator".
    company.connection().exec(QStringLiteral("update xsdhz set Operator='li' where VoucherNO='202612010001'"));
    VoucherSession s(&dm, kDeliveryNote, false);
    s.last();
    s.first();
    ASSERT_EQ(s.voucherNo(), QLatin1String(kNotes[0]));
    const VoucherSession::Stamp stored = s.stamp();
    EXPECT_EQ(stored.operatorName, QStringLiteral("li"));
    EXPECT_FALSE(stored.auditor.isEmpty());
    EXPECT_FALSE(stored.auditDate.isEmpty());
    const QString now = QStringLiteral("2026-12-13 10:15:00");

    const struct {
        const char* name;
        std::function<void(VoucherSession&)> start;
        QString operatorName, operatDate;
    } cases[] = {
        {"new", [](VoucherSession& v) { v.startNew(); }, QStringLiteral("Administrator"), now},
        {"copy", [](VoucherSession& v) { ASSERT_TRUE(v.startCopy(false)); }, QStringLiteral("Administrator"), now},
        {"offset", [](VoucherSession& v) { ASSERT_TRUE(v.startCopy(true)); }, stored.operatorName, stored.operatDate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.start(s);
        EXPECT_EQ(s.stamp().operatorName, c.operatorName);
        EXPECT_EQ(s.stamp().operatDate, c.operatDate);
        EXPECT_TRUE(s.stamp().auditor.isEmpty());
        EXPECT_TRUE(s.stamp().auditDate.isEmpty());
        // Cancelling shows the stored note's stamp again.
        s.cancel();
        EXPECT_EQ(s.stamp().operatorName, stored.operatorName);
        EXPECT_EQ(s.stamp().auditor, stored.auditor);
    }
}

TEST_F(VoucherSessionTest, TheWindowsDiscountModeSurvivesLoadAndSave)
{
    // Stored: line 2 charged 95 %. The session shows it as 95 (charged) or 5 (taken off) by its
    // own mode, whatever the setting says at the time of the load and the save, and saving it
    // back stores the same rate.
    const struct {
        bool sessionReverse, settingAtLoad, settingAtSave;
        double shown;
    } cases[] = {
        {false, false, false, 95}, {true, false, false, 5}, {false, true, true, 95},
        {true, true, true, 5},     {true, false, true, 5},  {false, true, false, 95},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "session " << c.sessionReverse << " load " << c.settingAtLoad << " save "
                                        << c.settingAtSave);
        Options().bdrat = c.settingAtLoad;
        VoucherSession s(&dm, kDeliveryNote, c.sessionReverse);
        EXPECT_EQ(s.reverseDiscount(), c.sessionReverse);
        s.last();
        ASSERT_EQ(s.voucherNo(), kDiscounted);
        ASSERT_EQ(s.note().XSDS.size(), 3);
        EXPECT_DOUBLE_EQ(s.note().XSDS.at(1).DR, c.shown);
        EXPECT_DOUBLE_EQ(s.note().XSDS.at(0).DR, c.sessionReverse ? 0 : 100);

        Options().bdrat = c.settingAtSave;
        ASSERT_EQ(s.startEdit(), VoucherSession::EditStart::Started);
        QString error;
        ASSERT_TRUE(s.save(s.note(), &error)) << error.toStdString();
        EXPECT_DOUBLE_EQ(storedRate(kDiscounted, 2), 95);
        EXPECT_DOUBLE_EQ(storedRate(kDiscounted, 1), 100);
        // The session's note after the save is in its own mode again.
        EXPECT_DOUBLE_EQ(s.note().XSDS.at(1).DR, c.shown);
        // So is a note taken up again after a memo change.
        ASSERT_TRUE(s.updateMemo(QStringLiteral("m"), &error)) << error.toStdString();
        EXPECT_DOUBLE_EQ(s.note().XSDS.at(1).DR, c.shown);
        EXPECT_EQ(s.note().XSDHZ.Memo, QStringLiteral("m"));
    }
}
