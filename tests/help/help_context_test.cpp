// Every window carries the help context of the manual section that describes it: built offscreen
// on a connected company, each window's context must lead to its page and anchor. A window that
// forgets its context opens the contents page on F1, which this table catches.
#include "attachments_ui/attachment_voucher_dialog.h"
#include "core/help_topics.h"
#include "core/rec_user.h"
#include "core/session.h"
#include "dbadmin/decimal_upgrade_window.h"
#include "dbadmin/profile_manager_dialog.h"
#include "lists/party_list.h"
#include "lists_ui/item_list_form.h"
#include "masterdata/camera_dialog.h"
#include "masterdata/numbering_options_dialogs.h"
#include "masterdata/party_forms.h"
#include "masterdata/staff_forms.h"
#include "messages_ui/msg_platform_window.h"
#include "messages_ui/send_msg_dialog.h"
#include "reports/report_designer.h"
#include "reports/report_preview.h"
#include "reports/template_setup_dialog.h"
#include "sheets_ui/export_progress.h"
#include "sheets_ui/import_wizard.h"
#include "sheets_ui/odbc_source_dialog.h"
#include "shell/main_window.h"
#include "shell/navigation_page.h"
#include "shell/ui_dialogs.h"
#include "statistics_ui/custom_summary_forms.h"
#include "statistics_ui/sale_statistics_forms.h"
#include "support/test_env.h"
#include "users/change_password_dialog.h"
#include "users/date_time_dialog.h"
#include "users/online_operators_dialog.h"
#include "vouchers/discount_chain_dialog.h"
#include "vouchers/invoice_input_dialog.h"
#include "vouchers/item_picker.h"
#include "vouchers/numbering_dialog.h"
#include "vouchers/price_history_dialog.h"
#include "vouchers/quantity_list_dialog.h"
#include "vouchers/sort_dialog.h"

#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Each test starts connected to a company with the demo data loaded, the ui layer in test mode
// with its answers cleared, and a fresh current user named Administrator with the item, customer
// and supplier flags set. If the connection fails, the assertion ends SetUp and the test body does
// not run.
class HelpContexts : public testenv::CompanyDatabaseTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(connectCompany());
        loadDemoData();
        ui::SetTestMode(true);
        ui::TestAnswers() = ui::Answers{};
        // Reset to a default record first, so nothing set by an earlier test carries over into the
        // fields below.
        CurrentUser() = RecUSER{};
        CurrentUser().UserName = QStringLiteral("Administrator");
        // These flags are set before any window is built; the party rights at the start of the
        // test are derived from this record.
        CurrentUser().GoodsInfo = true;
        CurrentUser().CustomerInfo = true;
        CurrentUser().SupplierInfo = true;
    }
    // Undoes SetUp: test mode off and the default user record back in place for whatever runs
    // next.
    void TearDown() override
    {
        ui::SetTestMode(false);
        CurrentUser() = RecUSER{};
    }
};

// "<page>#<anchor>" of the context a window carries.
QString placeOf(const QWidget* window)
{
    // A window that never set the property gives an invalid variant, so toInt() yields 0 and the
    // lookup returns whatever topic that number maps to. The manual tests expect an unknown number
    // to give the contents page.
    const HelpTopic topic = HelpTopicOf(window->property("helpContext").toInt());
    // For example, page "delivery-note" with anchor "write" gives "delivery-note#write"; an empty
    // anchor leaves a trailing '#'.
    return topic.page + u'#' + topic.anchor;
}

TEST_F(HelpContexts, EveryWindowLeadsToTheSectionThatDescribesIt)
{
    // window labels failures, open builds the window only when its case runs and hands over
    // ownership, and place is the expected "<page>#<anchor>".
    struct Case {
        const char* window;
        std::function<std::unique_ptr<QWidget>()> open;
        const char* place;
    };
    // A plain reference to the fixture's dm that the lambdas can capture; it stays valid because
    // every case runs inside this test body.
    TDM& data = dm;
    // Computed once from the user set in SetUp and captured by value ([=]) by the two party
    // editors.
    const PartyRights customerRights = PartyRightsOf(PartyKind::Customer, CurrentUser());
    const PartyRights supplierRights = PartyRightsOf(PartyKind::Supplier, CurrentUser());
    // The designer edits a copy of a shipped layout.
    const QString layout = folder.path() + QStringLiteral("FrmSale.fr3");
    // QFile::copy does not overwrite an existing file, so a leftover copy also fails this
    // assertion and stops the test before the designer case.
    ASSERT_TRUE(QFile::copy(testenv::ResourcesDir() + QStringLiteral("report/ENGLISH/FrmSale.fr3"), layout));
    // Grouped by manual chapter. Several windows share a place, and the same sort dialog appears
    // twice: built with its defaults it gives "delivery-note#write", and given
    // help_context::ListSort as its fourth argument it gives "note-list#sort".
    const QList<Case> cases = {
        // Getting started.
        {"business date", [] { return std::make_unique<TFrmAdjustDateTime>(); }, "getting-started#first-login"},
        {"company accounts", [] { return std::make_unique<TFrmConnections>(); }, "getting-started#accounts"},
        // Master data.
        {"customer editor", [=] { return std::make_unique<TFrmCustomerInput>(customerRights, QString(), QStringLiteral("C900"), QString()); },
         "master-data#customers"},
        {"supplier editor", [=] { return std::make_unique<TFrmGfdwInput>(supplierRights, QString(), QStringLiteral("S900"), QString()); },
         "master-data#suppliers"},
        {"my company", [] { return std::make_unique<TFrmOurCompany>(); }, "master-data#staff"},
        {"department editor", [] { return std::make_unique<TFrmBmwfInput>(QString(), QString(), QStringLiteral("90")); },
         "master-data#staff"},
        {"employee editor", [] { return std::make_unique<TFrmPersonInput>(QString(), QStringLiteral("9001"), QString()); },
         "master-data#staff"},
        {"item list", [] { return std::make_unique<TFrmItemList>(); }, "master-data#items"},
        {"camera", [] { return std::make_unique<TFrmCamera>(); }, "master-data#item-editor"},
        {"sale price history", [&data] { return std::make_unique<TFrmSalePriceHis>(data); }, "master-data#item-editor"},
        {"purchase price history", [&data] { return std::make_unique<TFrmUnitPriceHis>(data); }, "master-data#item-editor"},
        {"item code numbering", [] { return std::make_unique<TFrmAutoPartNumber>(); }, "master-data#codes"},
        {"customer code numbering", [] { return std::make_unique<TFrmAutoCustomerNO>(); }, "master-data#codes"},
        {"supplier code numbering", [] { return std::make_unique<TFrmAutoSupplierNO>(); }, "master-data#codes"},
        // Delivery notes.
        {"item picker", [&data] { return std::make_unique<TFrmPickItems>(data, true); }, "delivery-note#write"},
        {"quantity by units", [] { return std::make_unique<TfrmQtyListInput>(); }, "delivery-note#write"},
        {"sort", [] { return std::make_unique<TfrmSort>(QStringList{QStringLiteral("A"), QStringLiteral("B")}, 0); },
         "delivery-note#write"},
        {"sort in a list",
         [] { return std::make_unique<TfrmSort>(QStringList{QStringLiteral("A")}, 0, nullptr, help_context::ListSort); },
         "note-list#sort"},
        {"chained discounts", [] { return std::make_unique<TFrmDRInput>(); }, "delivery-note#pricing"},
        {"invoice", [] { return std::make_unique<TFrmInvoiceInput>(); }, "delivery-note#invoice"},
        {"report preview", [] { return std::make_unique<TFrmReportPreview>(reports::RenderedReport{}, reports::PrintHooks{}); },
         "delivery-note#print"},
        {"note attachments", [] { return std::make_unique<TfrmAttachment_Voucher>(); }, "delivery-note#attachments"},
        {"note numbering", [&data] { return std::make_unique<TFrmAutoVoucherNO>(data); }, "delivery-note#numbering"},
        // Statistics.
        {"delivery details", [] { return std::make_unique<TFrmShowSaleMx>(nullptr, false); }, "note-list#statistics"},
        {"delivery summary", [] { return std::make_unique<TFrmShowSaleHz>(nullptr, false); }, "note-list#statistics"},
        {"summary by customer and item", [] { return std::make_unique<TFrmShowxskhwzhz>(nullptr, false); },
         "note-list#statistics"},
        {"favourite summaries", [] { return std::make_unique<TFrmFavManage>(QStringLiteral("frmsaleflhz")); },
         "note-list#custom-summary"},
        // Import and export.
        {"import wizard", [] { return std::make_unique<TFrmImportFromExcel>(); }, "import-export#import"},
        {"ODBC sources", [] { return std::make_unique<TFrmOdbcSources>(); }, "import-export#import"},
        {"export progress", [] { return std::make_unique<TFrmExportToExcelProc>(); }, "import-export#export"},
        // Templates.
        {"report layouts", [] { return std::make_unique<TFrmRepSetup>(nullptr, QStringLiteral("FrmSale"), TFrmRepSetup::OutputFunction{}); },
         "templates#layouts"},
        {"report designer", [layout] { return std::make_unique<TFrmReportDesigner>(layout, reports::RenderFunction{}); },
         "templates#designer"},
        // Operators.
        {"change password", [] { return std::make_unique<TFrmChangePasswd>(true); }, "operators#password"},
        {"online users", [&data] { return std::make_unique<TFrmUserManage>(data); }, "operators#online"},
        // Messages.
        {"message platform", [&data] { return std::make_unique<TfrmMsgPlatform>(data); }, "messages#platform"},
        {"send message", [&data] { return std::make_unique<TFrmSendMsg>(data); }, "messages#send"},
        // The console.
        {"decimal upgrade", [this] { return std::make_unique<TFrmModiDoubleToDecimal>(company.params(), 40); }, "console#upgrade"},
    };
    // EXPECT rather than ASSERT, so every window with a wrong context is reported in one run, each
    // named by its label.
    for (const Case& c : cases) {
        // Owned by the loop body, so each window is destroyed before the next case builds its own.
        std::unique_ptr<QWidget> window = c.open();
        EXPECT_EQ(placeOf(window.get()), QString::fromLatin1(c.place)) << c.window;
    }
    // The start page lives in the main window.
    TFrmMain main(dm);
    // The start page is obtained from a main window instead of being built alone. The assertion
    // stops the test before a null page would be read.
    TFrmNavigate* start = main.OpenNavigation();
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(placeOf(start), QStringLiteral("getting-started#main-window")) << "start page";
}

}  // namespace
