/*
 * Shows the list of operators in a grid backed by a paged query model, with a pop-up Refresh
 * action that runs the query again. The OK, Cancel and help buttons are hidden, so the window is
 * closed only through its frame. ShowUserManage and the constructor both test mayManage: the first
 * refuses through CheckRight, and the second sets the query and columns only when the test passes.
 */
#include "users/online_operators_dialog.h"

#include "core/data_module.h"
#include "core/help_topics.h"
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

// True only when someone is logged in and the name is the administrator's, ignoring letter case.
bool mayManage()
{
    return CurrentUser().Login && IsAdministratorIgnoringCase(CurrentUser().UserName);
}

}  // namespace

TFrmUserManage::TFrmUserManage(TDM& dm, QWidget* parent) : TBaseModalForm(parent)
{
    setWindowTitle(QStringLiteral("在线用户管理"));
    setProperty("helpContext", help_context::OnlineUsers);
    m_okButton->hide();
    m_cancelButton->hide();
    m_helpButton->hide();

    m_model = new PagedQueryModel(dm.dmglobal, this);
    // A failing query shows an error message box over this window.
    connect(m_model, &PagedQueryModel::queryFailed, this,
            [this](const QString& message) { ui::Message(MessageKind::Error, ErrorTitle(), message, this); });
    m_operatorGrid = new TDBGridH(clientArea());
    m_operatorGrid->setObjectName(QStringLiteral("DBGridH1"));
    m_operatorGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_operatorGrid->setDefaultRowHeight(18);
    m_operatorGrid->setQueryModel(m_model);
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_operatorGrid);

    m_refreshAction = new QAction(QStringLiteral("刷新(&R)"), m_operatorGrid);
    m_refreshAction->setObjectName(QStringLiteral("Refresh1"));
    m_operatorGrid->addAction(m_refreshAction);
    connect(m_refreshAction, &QAction::triggered, m_model, &PagedQueryModel::refresh);

    // The list is the administrator's; the window stays empty for anybody else.
    if (mayManage()) {
        // The shown columns first, in their order; `login` is read but not shown.
        m_model->setQuery(OnlineOperatorsQuery());
        // Titles and widths for the first three query columns, in the order of
        // OnlineOperatorsQuery.
        const struct {
            const char* title;
            int width;
        } columns[] = {{"用户名", 177}, {"登录时间", 200}, {"版本", 137}};
        for (int i = 0; i < 3; ++i) {
            m_operatorGrid->setColumnTitle(i, QString::fromUtf8(columns[i].title));
            m_operatorGrid->setColumnWidthOrHidden(i, columns[i].width);
        }
        // The fourth column, login, is passed -1 so it is read but stays hidden.
        m_operatorGrid->setColumnWidthOrHidden(3, -1);
    }
    resize(560, 360);
    FormCreate();
}

void ShowUserManage(TDM& dm, QWidget* parent)
{
    // CheckRight receives the result of the test, and the window is built only when it returns
    // true.
    if (!CheckRight(mayManage()))
        return;
    TFrmUserManage window(dm, parent);
    window.exec();
}
