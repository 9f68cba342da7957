#pragma once
// The custom category summary (送货自定义分类汇总): the dialog where the operator ticks the
// fields to group by and the amounts to sum (TBaseFLSearchForm with its history and favourites,
// Tfrmsaleflhz with the delivery lines' fields), the result view Tfrmshowsaleflhz with its chart
// tab, and the favourites manager TFrmFavManage. Statements and storage are the logic of
// statistics/custom_summary.
#include "dataviews_ui/base_data_view_form.h"
#include "shell/base_form.h"
#include "statistics/custom_summary.h"

#include <functional>

class IniFile;
class QLabel;
class QListWidget;
class QMenu;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class TStatChart;

class TBaseFLSearchForm : public TBaseModalInputForm {
    Q_OBJECT
public:
    explicit TBaseFLSearchForm(QWidget* parent = nullptr);

    QLabel *lblGroupFields, *lblSumFields;
    QListWidget *chklstGroupFields, *chklstSumFields;
    QToolButton *sbtnHis, *sbtnFav;
    QMenu *PopupMenuHis, *PopupMenuFav;

    customsummary::Choice choice() const;
    void setChoice(const customsummary::Choice& choice);
    QString combinationText() const;
    // Ticks the items a combination text names.
    void applyCombination(const QString& text);
    void buildFavouriteMenu();
    void buildHistoryMenu();
    // The favourites menu's commands.
    void addToFavourites();
    void editFavourites();

    void accept() override;

protected:
    // The dialog's OK after the checks and the history: false keeps the dialog open.
    virtual bool confirmed() { return true; }
    void fillLists(const QString& groupKey, const QString& sumKey);
    bool saveSettings(const std::function<void(IniFile&)>& write);
    bool checkTicks();
};

class Tfrmshowsaleflhz : public TBaseDataViewForm {
    Q_OBJECT
public:
    explicit Tfrmshowsaleflhz(QWidget* parent = nullptr);

    void setChoice(const customsummary::Choice& choice, const QString& captionSuffix);
    const customsummary::Choice& choiceMade() const { return m_choice; }
    QTabWidget* PageControl;
    TStatChart* Chart;
    void refreshChart();
    void LanguageChanged() override;

protected:
    void BuildBaseSQL() override;
    void applyOperatorRights() override;
    void AfterOpen() override;
    void FormShow() override;

private:
    // The caption of the language file followed by the chosen grouping.
    void applyCaptionSuffix();
    void widenToTitles();
    customsummary::Choice m_choice;
    QString m_captionSuffix;
};

class Tfrmsaleflhz : public TBaseFLSearchForm {
    Q_OBJECT
public:
    explicit Tfrmsaleflhz(QWidget* parent = nullptr);
    // The result view opened by the last OK.
    Tfrmshowsaleflhz* lastView() const { return m_lastView; }

protected:
    bool confirmed() override;

private:
    Tfrmshowsaleflhz* m_lastView = nullptr;
};

class TFrmFavManage : public TBaseModalInputForm {
    Q_OBJECT
public:
    // Works on the favourites of section `section` of ColWidth.ini.
    TFrmFavManage(const QString& section, QWidget* parent = nullptr);

    QTreeWidget* FavLV;
    QAction *Action_Edit, *Action_Delete, *Action_Up, *Action_Down;
    bool dirty() const { return m_dirty; }
    QList<customsummary::Favourite> favourites() const;

    void editCurrent();
    void deleteCurrent();
    void move(int by);
    void accept() override;

private:
    void updateActions();
    QString m_section;
    bool m_dirty = false;
};

// The main window's entry: the dialog, shown modally.
void RunCustomSummary(QWidget* parent);
