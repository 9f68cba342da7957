// The wizard's ODBC options offscreen: the dialog listing the configured data sources gives the
// connection string of the chosen one, and a typed connection string opens the same source; both
// reach the mapping step with the source's tables. The source is an SQLite file behind unixODBC's
// SQLite driver, named by a user data source in a scratch odbc.ini.
#include "core/rec_user.h"
#include "sheets_ui/import_frames.h"
#include "sheets_ui/import_wizard.h"
#include "sheets_ui/odbc_source_dialog.h"
#include "shell/ui_dialogs.h"
#include "support/test_env.h"
#include "support/widget_checks.h"

#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Acts on the data-source dialog once the wizard's click has opened it.
void WhenSourceDialog(std::function<void(TFrmOdbcSources*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, tries] {
        auto* dialog = qobject_cast<TFrmOdbcSources*>(QApplication::activeModalWidget());
        if (!dialog && ++*tries < 500)
            return;
        timer->stop();
        timer->deleteLater();
        if (!dialog)
            return;
        act(dialog);
        if (dialog->isVisible())
            dialog->reject();
    });
    timer->start();
}

// A click on the radio button's indicator (the button may be wider than its text).
void clickRadio(QRadioButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

class OdbcOptionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = std::make_unique<testenv::ScratchProgramFolder>();
        testenv::UseLanguage(QStringLiteral("ENGLISH"));
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        CurrentUser() = RecUSER{};
        file = dir.filePath(QStringLiteral("source.db"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("odbc_fixture"));
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QStringLiteral("create table items (code text, name text)")));
            ASSERT_TRUE(q.exec(QStringLiteral("insert into items values ('A1', 'one')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("odbc_fixture"));
        const QString ini = dir.filePath(QStringLiteral(".odbc.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[songda_wizard]\nDescription=Wizard test\nDriver=SQLite3\nDatabase=" + file.toUtf8() + "\n");
        f.close();
        home = qgetenv("HOME");
        odbcIni = qgetenv("ODBCINI");
        qputenv("ODBCINI", ini.toLocal8Bit());
        qputenv("HOME", dir.path().toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("HOME", home);
        qputenv("ODBCINI", odbcIni);
        ui::SetTestMode(false);
    }

    std::unique_ptr<testenv::ScratchProgramFolder> folder;
    QTemporaryDir dir;
    QString file;
    QByteArray home, odbcIni;
};

}  // namespace

TEST_F(OdbcOptionTest, DataSourceDialogAndTypedStringReachTheTables)
{
    TFrmImportFromExcel wizard;
    wizard.resize(640, 480);
    wizard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&wizard));
    TFrameImport_SelectFile* frame = wizard.FrameImport_SelectFile1;
    EXPECT_TRUE(testenv::TextsCutShort(&wizard).isEmpty()) << testenv::TextsCutShort(&wizard).join(u' ').toStdString();

    bool listed = false;
    WhenSourceDialog([&](TFrmOdbcSources* dialog) {
        for (int i = 0; i < dialog->lstSources->count(); ++i)
            if (dialog->lstSources->item(i)->text().startsWith(QStringLiteral("songda_wizard"))) {
                dialog->lstSources->setCurrentRow(i);
                listed = true;
            }
        EXPECT_TRUE(testenv::TextsCutShort(dialog).isEmpty()) << testenv::TextsCutShort(dialog).join(u' ').toStdString();
        dialog->accept();
    });
    clickRadio(frame->rbDataLinkWizard);
    ASSERT_TRUE(listed) << ui::TestAnswers().shown.join(u'\n').toStdString();
    EXPECT_EQ(frame->connectionString(), QStringLiteral("DSN=songda_wizard;"));
    EXPECT_TRUE(frame->MemoConnStr->isReadOnly());
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    ASSERT_EQ(wizard.NowStep, 1) << ui::TestAnswers().shown.join(u'\n').toStdString();
    EXPECT_NE(wizard.FrameImport_FieldMap1->cboSheetList->findText(QStringLiteral("items")), -1);
    EXPECT_TRUE(testenv::TextsCutShort(&wizard).isEmpty()) << testenv::TextsCutShort(&wizard).join(u' ').toStdString();

    // Back, the typed string: the memo becomes editable and the same tables are reached.
    QTest::mouseClick(wizard.btnPrior, Qt::LeftButton);
    clickRadio(frame->rbInputConnStr);
    EXPECT_FALSE(frame->MemoConnStr->isReadOnly());
    EXPECT_FALSE(frame->btnSelect->isEnabled());
    EXPECT_TRUE(frame->connectionString().isEmpty());
    frame->MemoConnStr->setPlainText(QStringLiteral("Driver=SQLite3;Database=") + file + u';');
    QTest::mouseClick(wizard.btnNext, Qt::LeftButton);
    ASSERT_EQ(wizard.NowStep, 1) << ui::TestAnswers().shown.join(u'\n').toStdString();
    EXPECT_EQ(wizard.sourceOpenings(), 2);
    EXPECT_NE(wizard.FrameImport_FieldMap1->cboSheetList->findText(QStringLiteral("items")), -1);
}
