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

    QFrame* m_sidePanel;
    QLabel* m_titleLabel;
    QPushButton* m_basicDataButton;
    QPushButton* m_deliveryButton;
    QPushButton* m_statisticsButton;
    QPushButton* m_exitButton;
    QCheckBox* m_showAtStartCheck;
    QTabWidget* m_pages;
    QWidget* m_basicDataPage;
    QWidget* m_deliveryPage;
    QWidget* m_statisticsPage;
    QListWidget* m_basicDataList;
    QListWidget* m_deliveryList;
    QListWidget* m_statisticsList;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool FormCloseQuery() override;

private:
    void buildPages();
    void choose(QListWidgetItem* item);

    TFrmMain* m_main;
    QSplitter* m_splitter;
};
