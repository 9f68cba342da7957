#pragma once
// The list of operators with their login state, login time and program version, for the
// administrator; its pop-up menu reads the list again.
#include "shell/base_form.h"

class PagedQueryModel;
class QAction;
class TDBGridH;
class TDM;

class TFrmUserManage : public TBaseModalForm {
    Q_OBJECT
public:
    explicit TFrmUserManage(TDM& dm, QWidget* parent = nullptr);

    TDBGridH* m_operatorGrid;
    QAction* m_refreshAction;  // "刷新(&R)" in the grid's pop-up menu
    PagedQueryModel* model() const { return m_model; }

private:
    PagedQueryModel* m_model;
};

// The function of the main window: checks the right (the administrator, any letter case), then
// shows the list modally.
void ShowUserManage(TDM& dm, QWidget* parent = nullptr);
