/*
 * Maps each window name the shell can open to its class name, its kind and how to open it. Child
 * windows get a factory that builds them under a parent; Function entries leave the factory empty
 * and run a routine instead. A trailing true marks the windows that open anew at every use. Among
 * the registrations, the hooks that shared bases call back are set: grid export, the item editor
 * opener, the voucher picker and the data views' property opener. That opener checks the current
 * user's rights before showing an item, customer or supplier editor modally.
 */
#include "app/register_windows.h"

#include "core/data_module.h"
#include "core/settings.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "dataviews_ui/note_list_form.h"
#include "masterdata/item_forms.h"
#include "shell/ui_dialogs.h"
#include "lists_ui/base_data_form.h"
#include "lists_ui/item_list_form.h"
#include "masterdata/dictionary_forms.h"
#include "masterdata/item_tree_list_form.h"
#include "masterdata/party_forms.h"
#include "masterdata/staff_forms.h"
#include "messages_ui/msg_platform_window.h"
#include "sheets_ui/grid_export.h"
#include "statistics_ui/custom_summary_forms.h"
#include "statistics_ui/sale_statistics_forms.h"
#include "shell/dbgrid_h.h"
#include "shell/window_registry.h"
#include "users/date_time_dialog.h"
#include "users/operator_window.h"
#include "users/online_operators_dialog.h"
#include "vouchers/delivery_note_window.h"
#include "vouchers/note_settings_dialog.h"

#include <memory>

void RegisterWindows()
{
    // Every list's Export writes its grid through the one export routine.
    TBaseDataForm::SetExportFunction([](TDBGridH* grid) { ExportToSpreadsheet(grid, grid); });
    // Function entries such as usermanagement below have no factory, only the routine in the
    // fourth place, run with the parent the shell passes.
    RegisterWindow(QStringLiteral("optinfo"),
                   {QStringLiteral("TFrmUser"), WindowKind::Child, [](QWidget* parent) { return new TFrmUser(*DM(), parent); }, {}});
    RegisterWindow(QStringLiteral("usermanagement"),
                   {QStringLiteral("TFrmUserManage"), WindowKind::Function, {}, [](QWidget* parent) { ShowUserManage(*DM(), parent); }});
    // The note window starts a new note at once when the option asks for it.
    RegisterWindow(QStringLiteral("xsckd"), {QStringLiteral("TFrmSale"), WindowKind::Child, [](QWidget* parent) -> QWidget* {
                                                 // Options() is read when the window is built, not
                                                 // when it is registered, so a changed option applies
                                                 // from the next opening.
                                                 return TFrmSale::CreateSaleWindow(
                                                     parent, Options().bAutoNewVoucher ? CMD::cmdADD : CMD::cmdNONE);
                                             },
                                             {}});
    // The items on their class tree; the plain item list opens the same editor.
    TFrmItemList::SetEditorOpener(OpenItemEditor);
    RegisterWindow(QStringLiteral("wzwf"), {QStringLiteral("TFrmItemTreeList"), WindowKind::Child,
                                            [](QWidget* parent) -> QWidget* { return new TFrmItemTreeList(parent); }, {}});
    // Customers and suppliers on their region trees; the dictionaries.
    RegisterWindow(QStringLiteral("customer"), {QStringLiteral("TFrmCustomer"), WindowKind::Child,
                                                [](QWidget* parent) -> QWidget* { return new TFrmCustomer(parent); }, {}});
    RegisterWindow(QStringLiteral("gfdw"), {QStringLiteral("TFrmGfdw"), WindowKind::Child,
                                            [](QWidget* parent) -> QWidget* { return new TFrmGfdw(parent); }, {}});
    // The dictionary lists differ only in name, class name and kind, so one local table feeds a
    // loop of registrations.
    const struct {
        const char* name;
        const char* className;
        DictionaryKind kind;
    } dictionaries[] = {
        {"jldw", "TFrmJldw", DictionaryKind::Unit},
        {"taxrate", "TFrmTaxRate", DictionaryKind::TaxRate},
        {"fyfs", "TFrmFyfs", DictionaryKind::WayOfDispatch},
        {"xsfs", "TFrmXsfs", DictionaryKind::WayOfSale},
        {"currency", "TFrmCurrency", DictionaryKind::Currency},
        {"invoicetype", "TFrmInvoiceType", DictionaryKind::InvoiceType},
    };
    for (const auto& d : dictionaries) {
        // The kind is copied into the factory by value, because the table is local to this
        // function and is gone before any factory runs.
        const DictionaryKind kind = d.kind;
        RegisterWindow(QString::fromLatin1(d.name),
                       {QString::fromLatin1(d.className), WindowKind::Child,
                        [kind](QWidget* parent) -> QWidget* { return CreateDictionaryList(kind, parent); }, {}});
    }
    // The selectors' Edit buttons open the pickers.
    RegisterDictionaryPickers();
    RegisterPartyPickers();
    RegisterEmployeePicker();
    RegisterWindow(QStringLiteral("bmyg"), {QStringLiteral("TFrmBmYg"), WindowKind::Child,
                                            [](QWidget* parent) -> QWidget* { return new TFrmBmYg(parent); }, {}});
    RegisterWindow(QStringLiteral("setup"),
                   {QStringLiteral("TFrmSetup"), WindowKind::Function, {}, [](QWidget* parent) { ShowDeliverySetup(parent); }});
    // The note list opens a new window at every use; the note window's Find picks from it.
    RegisterWindow(QStringLiteral("xsckdgl"), {QStringLiteral("TFrmXsdgl"), WindowKind::Child,
                                               [](QWidget* parent) -> QWidget* { return new TFrmXsdgl(parent, true); }, {}, true});
    // Every voucher window's Find goes through this picker, which picks from the note list
    // registered just above.
    TBaseVoucherForm::SetVoucherPicker(PickDeliveryNote);
    // The statistics open a new window at every use; the detail reads at once, the summaries
    // as soon as they are shown. The custom summary asks for its fields first.
    RegisterWindow(QStringLiteral("xsckmx"), {QStringLiteral("TFrmShowSaleMx"), WindowKind::Child,
                                              [](QWidget* parent) -> QWidget* { return new TFrmShowSaleMx(parent, true); }, {}, true});
    RegisterWindow(QStringLiteral("xsckhz"), {QStringLiteral("TFrmShowSaleHz"), WindowKind::Child,
                                              [](QWidget* parent) -> QWidget* {
                                                  auto* w = new TFrmShowSaleHz(parent, false);
                                                  // The queued call runs RefreshSearch on a later pass
                                                  // of the event loop, after the factory has returned
                                                  // the window, instead of inside its construction.
                                                  QMetaObject::invokeMethod(w, &TBaseDataForm::RefreshSearch, Qt::QueuedConnection);
                                                  return w;
                                              },
                                              {}, true});
    RegisterWindow(QStringLiteral("xskfwzhz"), {QStringLiteral("TFrmShowxskhwzhz"), WindowKind::Child,
                                                [](QWidget* parent) -> QWidget* {
                                                    auto* w = new TFrmShowxskhwzhz(parent, false);
                                                    QMetaObject::invokeMethod(w, &TBaseDataForm::RefreshSearch, Qt::QueuedConnection);
                                                    return w;
                                                },
                                                {}, true});
    RegisterWindow(QStringLiteral("xsckflhz"),
                   {QStringLiteral("Tfrmsaleflhz"), WindowKind::Function, {}, [](QWidget* parent) { RunCustomSummary(parent); }});
    // The data views' pop-up entries open the row's item, customer or supplier in its editor,
    // to be changed with the edit right and looked at with the read right.
    TBaseDataViewForm::SetPropertyOpener([](QWidget* parent, int kind, const QString& key) {
        // The user is read at each call, so the rights are those of whoever is logged in when the
        // entry is chosen.
        const RecUSER& user = CurrentUser();
        const auto refuse = [parent] {
            ui::Message(MessageKind::Information, InformationTitle(), TextByKey(QStringLiteral("NoRightPlsContactAdmin")), parent);
        };
        // Kind 12 opens the item editor; 13 picks the customer editor below, and any other kind
        // the supplier editor.
        if (kind == 12) {
            // Either the edit or the read right lets the item open; edit in the rights comes from
            // GoodsInfo alone, so a user with only the read right gets the editor with editing
            // off.
            if (!user.GoodsInfo && !user.GoodsInfoRead)
                return refuse();
            ItemRights rights;
            rights.edit = user.GoodsInfo;
            rights.hidePurchase = user.HidePrice;
            rights.hideSelling = user.HideSellingPrice;
            // ownCustomersOf carries the user name only when ViewSelfCustomer is set; otherwise it
            // keeps its default.
            if (user.ViewSelfCustomer)
                rights.ownCustomersOf = user.UserName;
            rights.reverseDiscount = Options().bdrat;
            // The editor lives on the stack for this call and runs modally; exec is reached only
            // when loaded() reports that the key was read.
            TFrmWzInput editor(rights, key, QString(), QString(), QString(), parent);
            if (editor.loaded())
                editor.exec();
            return;
        }
        const PartyKind party = kind == 13 ? PartyKind::Customer : PartyKind::Supplier;
        // PartyRightsOf gives read and edit for the chosen party kind; having neither refuses with
        // the same message as for items.
        const PartyRights rights = PartyRightsOf(party, user);
        if (!rights.read && !rights.edit)
            return refuse();
        // Both party editors share the TFrmPartyInput base, so one owning pointer holds either.
        std::unique_ptr<TFrmPartyInput> editor;
        if (party == PartyKind::Customer)
            editor = std::make_unique<TFrmCustomerInput>(rights, key, QString(), QString(), parent);
        else
            editor = std::make_unique<TFrmGfdwInput>(rights, key, QString(), QString(), parent);
        // The unique_ptr deletes the editor when the lambda returns; deletion on close is switched
        // off so that closing does not delete it a second time.
        editor->setAttribute(Qt::WA_DeleteOnClose, false);
        if (editor->loaded())
            editor->exec();
    });
    RegisterWindow(QStringLiteral("AdjustDateTime"),
                   {QStringLiteral("TFrmAdjustDateTime"), WindowKind::Function, {}, [](QWidget* parent) { AdjustBusinessDate(parent); }});
    // The messages between operators: from the main window's message button and its menu.
    RegisterWindow(QStringLiteral("messages"), {QStringLiteral("TfrmMsgPlatform"), WindowKind::Child,
                                                [](QWidget* parent) -> QWidget* { return new TfrmMsgPlatform(*DM(), parent); }, {}});
}
