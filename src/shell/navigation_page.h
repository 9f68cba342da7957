#pragma once
// TFrmNavigate: the start page inside the main window: the main functions as large entries on
// three pages (basic data, delivery, statistics), with record counts, shown by the operator's rights.
#include "shell/base_form.h"

class QCheckBox;
class QFrame;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSplitter;
class QTabWidget;
class TFrmMain;

class TFrmNavigate : public TBaseMDIChildForm {
    Q_OBJECT
public:
    explicit TFrmNavigate(TFrmMain* main, QWidget* parent = nullptr);

    void setPage(int index);
    // Rebuilds the entries (after a re-login or a change of rights).
    void refresh();
    void LanguageChanged() override;
    // The caption of an entry from its action's caption: cut before "(", without "..." and "&".
    static QString EntryCaption(const QString& actionCaption);

    QFrame* Panel1;
    QLabel* Label1;
    QPushButton* btnBasicData;
    QPushButton* btnIOM;
    QPushButton* btnSale;
    QPushButton* btnExit;
    QCheckBox* CheckBox1;
    QTabWidget* PageControl1;
    QWidget* TabSheetBasic;
    QWidget* TabSheetInput;
    QWidget* TabSheetSale;
    QListWidget* ListView_InitData;
    QListWidget* ListViewDJBZ;
    QListWidget* ListViewSale;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool FormCloseQuery() override;

private:
    void buildPages();
    void choose(QListWidgetItem* item);

    TFrmMain* main_;
    QSplitter* Splitter1;
};
