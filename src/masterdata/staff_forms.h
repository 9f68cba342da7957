#pragma once
// 部门及员工信息: the own company at the root of a tree with one node per department, the list of
// the selected department's employees (all of them at the root), the company, department and
// employee editors and the employee picker. Every change needs DepAndStaffMaintenance. The
// statements are lists/staff_list's; these windows only drive them.
#include "lists/staff_list.h"
#include "lists_ui/basic_data_input_form.h"

#include <QImage>
#include <QTreeWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TFrameAttachs;
class TFramePhoto;
class TFrmBmYg;

// The company and department tree; employees dropped on a node are filed there.
class StaffTreeView : public QTreeWidget {
    Q_OBJECT
public:
    StaffTreeView(TFrmBmYg* form, QWidget* parent);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TFrmBmYg* m_form;
};

class TFrmBmYg : public TBasicDataInputForm {
    Q_OBJECT
public:
    explicit TFrmBmYg(QWidget* parent = nullptr, bool picker = false);

    StaffTreeView* TreeView1;
    QMenu* PopupMenuTree;
    QAction *N_AddDep, *N_EditDep, *N_DelDep;
    bool bUpdate = false;

    // Reads the company and the departments anew; selects `department` (the root when empty or gone).
    void RefreshTree(const QString& department = QString());
    void TreeClick();
    // The node of a department (the root for kNoDepartment); null when not in the tree.
    QTreeWidgetItem* nodeOf(const QString& department) const;
    bool rootSelected() const;
    QString selectedDepartment() const;
    QString currentNumber() const;
    bool locateNumber(const QString& number);

    // The tree's menu.
    void addDepartment();
    void editNode();
    void deleteDepartment();
    // Files the current employee in the node's department (the root: none).
    bool moveCurrentEmployeeTo(QTreeWidgetItem* node);

protected:
    // Changes made here reach the selectors' caches when the window closes.
    bool FormCloseQuery() override;
    void BuildBaseSQL() override;
    void applyOperatorRights() override;
    void FormShow() override;
    bool openOnShow() const override { return false; }
    void NewRecord() override;
    void EditRecord() override;
    void DeleteRecord() override;
    void ImportRecords() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool refuseWithoutRight();
    bool runEmployeeEditor(const QString& number, const QString& proposed);
    bool m_picker;
    QPoint m_pressAt;
    bool m_pressed = false;
};

class TFrmGetEmployee : public TFrmBmYg {
    Q_OBJECT
public:
    explicit TFrmGetEmployee(QWidget* parent = nullptr);
};

class TFrmOurCompany : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TFrmOurCompany(QWidget* parent = nullptr);
    QHash<QString, QLineEdit*> edits;  // by column
public Q_SLOTS:
    void accept() override;
protected:
    void FormShow() override;
};

class TFrmBmwfInput : public TBaseModalInputForm {
    Q_OBJECT
public:
    // `number` empty: a new department with `proposed`.
    TFrmBmwfInput(const QString& number, const QString& name, const QString& proposed, QWidget* parent = nullptr);
    QLineEdit *EdtDepartmentNO, *EdtDepartmentName;
    QString savedNumber() const;
public Q_SLOTS:
    void accept() override;
protected:
    void FormShow() override;
private:
    QString m_original;
};

class TFrmPersonInput : public TBaseModalInputForm {
    Q_OBJECT
public:
    TFrmPersonInput(const QString& number, const QString& proposed, const QString& department, QWidget* parent = nullptr);
    bool loaded() const { return m_loaded; }
    QString savedNumber() const { return m_saved; }

    QTabWidget* PageControl1;
    QLineEdit *EdtWorkingNO, *EdtName, *EdtPosition, *EdtAddess, *EdtPhone, *EdtIdcard, *EdtEmail, *EdtMemo;
    QComboBox *cboSex, *cboDepartment;
    QCheckBox* chkBlock;
    TFramePhoto* FramePhoto1;
    TFrameAttachs* FrameAttachs1;
    // Puts a picture into the box (what the open button does with a file).
    void setPicture(const QImage& picture);
public Q_SLOTS:
    void accept() override;
protected:
    void FormShow() override;
private:
    QString m_original, m_saved;
    QString m_loadedVersion;  // the stored employee the editor shows (its save refuses a later change)
    QStringList m_departmentCodes;
    bool m_loaded = true;
};

// For tests: works an editor instead of showing it modally; returns the dialog's result.
void SetStaffEditorHook(std::function<int(QDialog&)> hook);
// Runs the employee picker; true with the chosen number. The employee cache is reloaded after a change.
bool PickEmployee(QWidget* parent, QString* number, bool* changed = nullptr);
void RegisterEmployeePicker();
