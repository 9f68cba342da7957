#pragma once
// The list windows of the one-column dictionaries (units, tax rates, ways of dispatch, ways of
// sale, currencies, invoice types) and their pickers. New and Edit ask for the value in the
// one-line prompt (tax rates take numbers only); Delete and Import are the framework's. A picker
// is the list with the choose button "选择(&S)"; it remembers whether the dictionary changed so
// that its caller reloads the data module's cache. The statements are in lists/dictionary_list.
#include "lists/dictionary_list.h"
#include "lists_ui/basic_data_input_form.h"

class QLineEdit;

class TFrmDictionary : public TBasicDataInputForm {
    Q_OBJECT
public:
    TFrmDictionary(DictionaryKind kind, bool picker, const QString& caption, QWidget* parent);

    DictionaryKind kind() const { return m_kind; }
    bool isPicker() const { return m_picker; }
    // The picker's choose button and pop-up item (null in a list window).
    // Set once a value was added, changed or deleted here.
    bool bUpdate = false;
    // The value of the current row; empty when the list is empty.
    QString currentValue() const;

    // The one-line prompt's title: the list window's caption in the current language.
    QString promptTitle() const;

protected:
    // Changes made here reach the selectors' caches when the window closes.
    bool FormCloseQuery() override;
    void BuildBaseSQL() override;
    void FormShow() override;
    void NewRecord() override;
    void EditRecord() override;
    void DeleteRecord() override;
    void ImportRecords() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Asks for the value (preset with `value`) until it is written or the prompt is cancelled.
    void askAndWrite(const QString& oldValue);

    DictionaryKind m_kind;
    bool m_picker;
    QString m_caption;
};

// The list windows, one class per dictionary: each has its section in the language files.
class TFrmJldw : public TFrmDictionary {
    Q_OBJECT
public:
    explicit TFrmJldw(QWidget* parent = nullptr, bool picker = false);
};
class TFrmTaxRate : public TFrmDictionary {
    Q_OBJECT
public:
    explicit TFrmTaxRate(QWidget* parent = nullptr, bool picker = false);

protected:
    QString FloatFieldText(const QString& field, double value) const override;
};
class TFrmFyfs : public TFrmDictionary {
    Q_OBJECT
public:
    explicit TFrmFyfs(QWidget* parent = nullptr, bool picker = false);
};
class TFrmXsfs : public TFrmDictionary {
    Q_OBJECT
public:
    explicit TFrmXsfs(QWidget* parent = nullptr, bool picker = false);
};
class TFrmCurrency : public TFrmDictionary {
    Q_OBJECT
public:
    explicit TFrmCurrency(QWidget* parent = nullptr, bool picker = false);
};
class TFrmInvoiceType : public TFrmDictionary {
    Q_OBJECT
public:
    explicit TFrmInvoiceType(QWidget* parent = nullptr, bool picker = false);
};

// The pickers.
class TFrmGetJldw : public TFrmJldw {
    Q_OBJECT
public:
    explicit TFrmGetJldw(QWidget* parent = nullptr);
};
class TFrmGetTaxRate : public TFrmTaxRate {
    Q_OBJECT
public:
    explicit TFrmGetTaxRate(QWidget* parent = nullptr);
};
class TFrmGetFyfs : public TFrmFyfs {
    Q_OBJECT
public:
    explicit TFrmGetFyfs(QWidget* parent = nullptr);
};
class TFrmGetxsfs : public TFrmXsfs {
    Q_OBJECT
public:
    explicit TFrmGetxsfs(QWidget* parent = nullptr);
};
class TFrmGetCurrency : public TFrmCurrency {
    Q_OBJECT
public:
    explicit TFrmGetCurrency(QWidget* parent = nullptr);
};
class TFrmGetInvoiceType : public TFrmInvoiceType {
    Q_OBJECT
public:
    explicit TFrmGetInvoiceType(QWidget* parent = nullptr);
};

// A list window of a dictionary (for the main window).
TFrmDictionary* CreateDictionaryList(DictionaryKind kind, QWidget* parent = nullptr);
// Runs the dictionary's picker modally. True when a value was chosen (in *value). *changed tells
// whether the dictionary was changed in the picker; the data module's cache is then reloaded here.
bool PickDictionaryValue(DictionaryKind kind, QWidget* parent, QString* value, bool* changed = nullptr);
// Registers the pickers with the selector frames (their Edit button opens them).
void RegisterDictionaryPickers();
