#pragma once
#include <QHash>
// TBaseDataViewForm: the read-only report base: a list window (TBaseDataForm) with the date frame
// on top, the more-filter panel the filter frames go into, pop-up entries that open the item,
// customer or supplier of the current row, and quantity descriptions. Every opening makes a new
// window; it reads its statement at once when asked to (the note list), or when its owner says.
#include "dataviews_ui/frame_date_time_search.h"
#include "lists_ui/base_data_form.h"

#include <functional>

class TFramePartyFilter;

class QHBoxLayout;

class TBaseDataViewForm : public TBaseDataForm {
    Q_OBJECT
public:
    TBaseDataViewForm(QWidget* parent, bool openQueryWhenShowForm);
    ~TBaseDataViewForm() override;

    TFrameDateTimeSearch* FrameDateTimeSearch1;
    QWidget* PanelTop;  // the more-filter panel; the concrete view puts its filter frames in it

    // The property windows the pop-up entries open: kind 12 item, 13 customer, 14 supplier, with
    // the row's key. Installed at start-up; without one the entries are not offered.
    using PropertyOpener = std::function<void(QWidget* parent, int kind, const QString& key)>;
    static void SetPropertyOpener(PropertyOpener opener);

    void LanguageChanged() override;

protected:
    // The kinds of property window the pop-up entries open.
    static constexpr int kItemPropertyKind = 12, kCustomerPropertyKind = 13, kSupplierPropertyKind = 14;
    // Opens the property window of `key` (an item, customer or supplier), if one is installed.
    void openProperty(int kind, const QString& key);

    // Adds a filter frame to the more-filter panel.
    void addFilterFrame(QWidget* frame);
    // A customer or supplier filter frame sets its statement slots: a category clears the chosen
    // party; either change reads the list again.
    void bindPartyFilter(TFramePartyFilter* frame, int categorySlot, int partySlot);
    // The date frame changed: the base statement is built anew and read.
    virtual void dateFrameChanged();
    QVariant reportValue(const QString& name) const override;
    void showEvent(QShowEvent* event) override;
    bool FormCloseQuery() override;
    // The quantity description ("QtyDesc") of a row: its quantity in the item's units, read once
    // per item and quantity while the rows stay.
    QVariant rowCellText(int row, int col) const override;
    bool openOnShow() const override { return m_openQueryWhenShowForm; }
    // Runs once as the window is first shown, before its statement is read: filter frames bind here.
    virtual void prepareShow() {}

    bool m_openQueryWhenShowForm;

private:
    void addPropertyEntries();
    bool m_propertyEntriesAdded = false;
    mutable QHash<QString, QString> m_quantityDescriptions;
    QHBoxLayout* m_panelLayout;
    bool m_prepared = false;
};
