/*
 * Lists the operators who are online in a grid fed by a paged query model on the global
 * connection, with a Refresh action attached to the grid that reruns the query. Query failures
 * arrive as a signal and are shown as error messages. Only a logged-in administrator gets the
 * query and column setup, and ShowUserManage applies the same rule through CheckRight before
 * building the window.
 */
#include "users/frm_user_manage.h"

#include "core/data_module.h"
#include "core/rec_user.h"
#include "core/texts.h"
#include "shell/dbgrid_h.h"
#include "shell/paged_query_model.h"
#include "shell/ui_dialogs.h"
#include "users/operator_store.h"
#include "users/right_check.h"
#include "users/rights.h"

#include <QAction>
#include <QBoxLayout>
#include <QHeaderView>
#include <QPushButton>

namespace {

bool mayManage()
{
    // Both conditions are needed: a successful login, and a name that counts as administrator
    // regardless of letter case.
    return CurrentUser().Login && IsAdministratorIgnoringCase(CurrentUser().UserName);
}

}  // namespace

TFrmUserManage::TFrmUserManage(TDM& dm, QWidget* parent) : TBaseModalForm(parent)
{
    setWindowTitle(QStringLiteral("在线用户管理"));
    // OK, Cancel and the help button are hidden, since the window only shows a list.
    BitBtn1->hide();
    BitBtn2->hide();
    btnHelp->hide();

    model_ = new PagedQueryModel(dm.dmglobal, this);
    connect(model_, &PagedQueryModel::queryFailed, this,
            [this](const QString& message) { ui::Message(MessageKind::Error, ErrorTitle(), message, this); });
    DBGridH1 = new TDBGridH(clientArea());
    DBGridH1->setObjectName(QStringLiteral("DBGridH1"));
    DBGridH1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridH1->setDefaultRowHeight(18);
    DBGridH1->setQueryModel(model_);
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(DBGridH1);

    Refresh1 = new QAction(QStringLiteral("刷新(&R)"), DBGridH1);
    Refresh1->setObjectName(QStringLiteral("Refresh1"));
    DBGridH1->addAction(Refresh1);
    // Refresh reloads the same query in the model.
    connect(Refresh1, &QAction::triggered, model_, &PagedQueryModel::refresh);

    // The list is the administrator's; the window stays empty for anybody else.
    if (mayManage()) {
        // The shown columns first, in their order; `login` is read but not shown.
        model_->setQuery(OnlineOperatorsQuery());
        // Titles and widths of the first three query columns, in the order the query returns them.
        const struct {
            const char* title;
            int width;
        } columns[] = {{"用户名", 177}, {"登录时间", 200}, {"版本", 137}};
        // The count of 3 must match the columns array.
        for (int i = 0; i < 3; ++i) {
            DBGridH1->setColumnTitle(i, QString::fromUtf8(columns[i].title));
            DBGridH1->setColumnWidthOrHidden(i, columns[i].width);
        }
        // A width of -1 hides column 3, the login value the query reads.
        DBGridH1->setColumnWidthOrHidden(3, -1);
    }
    resize(560, 360);
    FormCreate();
}

void ShowUserManage(TDM& dm, QWidget* parent)
{
    // The window is built only when CheckRight accepts the result of mayManage.
    if (!CheckRight(mayManage()))
        return;
    TFrmUserManage window(dm, parent);
    // Modal; the window lives on the stack and is destroyed when exec returns.
    window.exec();
}
