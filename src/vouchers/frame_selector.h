#pragma once
// Selector frames: a floating search-as-you-type list under (or over) a one-line edit box that
// chooses one entry of a dictionary (customers, employees, ways of dispatch, tax rates, ...).
// The entries come from the data module's dictionary caches; typing filters them by substring or
// by pinyin initials; arrows, page keys, the wheel, Enter, Escape and a click choose or cancel.
// The chosen entry is written into the box ("C0001 - Huada Trading"); the owner takes its key.
//
// The hosting window creates the frame with itself as parent and calls Init(box); the frame
// dies with the window. Owners that need other conditions (a region, a department) connect to
// the TSelectorEdit's OnPrepareFilter / OnPrepareLocate and change the key fields, values, match
// types and logic codes before the list is filtered or located.
#include "core/data_module.h"

#include <QFrame>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>

class QLineEdit;
class QPushButton;
class QTableWidget;
class TSelectorEdit;

class TFrameSelector : public QFrame {
    Q_OBJECT
public:
    // How one key value matches an entry's column (texts compared upper-cased).
    enum MatchType { MatchEqual = 0, MatchContains = 1, MatchStartsWith = 2, MatchAlways = 3 };
    // How a key's result combines with the result so far (which starts as accepted).
    enum LogicCode { LogicAnd = 0, LogicOr = 1 };

    // `host` is the window over whose client area the list floats (the frame's parent).
    TFrameSelector(QWidget* host, Dictionary which, int frameWidth);
    ~TFrameSelector() override;

    // Binds the frame to `edit` (a TSelectorEdit or a plain line edit).
    void Init(QLineEdit* edit);
    QLineEdit* edit() const { return m_edit; }
    Dictionary dictionary() const { return m_which; }

    // The key of a box's text: the part before the first " - ", trimmed; the whole trimmed text
    // when there is no " - ".
    static QString KeyText(const QString& text);

    // Sets the conditions of the record filter and of locating: the key fields (";" between
    // them), a value per field (one value, or a list), a MatchType and a LogicCode per field.
    void setConditions(const QString& keyFields, const QVariant& keyValues, const QList<int>& matchTypes,
                       const QList<int>& logic);

    QTableWidget* entryTable() const { return m_entryTable; }
    QPushButton* refreshButton() const { return m_refreshButton; }
    QPushButton* editButton() const { return m_editButton; }

    // The entries the list shows, as cache indices in cache order.
    const QList<int>& shownEntries() const { return m_shown; }
    // The texts of the shown entries (first column).
    QStringList shownTexts() const;
    // Cache index of the current entry; -1 when none.
    int currentEntry() const;
    // The text of the current entry's first column; empty when none.
    QString currentText() const;
    // Whether the chosen row is marked.
    bool highlighted() const { return m_highlight; }
    // Whether the record filter is in force.
    bool filtered() const { return m_filterOn; }

    void LocateCurrent();
    void ApplyFilter();
    // Closes the list; with `accept` the current entry is written into the box.
    void CloseUp(bool accept);
    // Puts the frame under or over the box inside the box's window.
    void Place();
    // Reloads the dictionary from the database and shows it again.
    void Refresh();
    // The Edit button: closes the list and opens the dictionary's picker on the box.
    void Edit();

    // The record filter: whether cache entry `index` passes the current conditions.
    bool FilterRecord(int index) const;

    // The picker of a dictionary, opened by the Edit button on the box; it writes the chosen
    // entry into the box and returns true when it changed the dictionary (the cache is then
    // reloaded). The dictionary windows register theirs; without one the button does nothing.
    using Picker = std::function<bool(QLineEdit* box)>;
    static void SetPicker(Dictionary which, Picker picker);

protected:
    virtual void DoEditExit() {}
    virtual void DoLocate() { LocateCurrent(); }
    virtual void DoFilter();
    // Loads the cache without forcing a reload.
    virtual void EnsureData();
    // Normalises the box's text after the list closed.
    virtual void DoCloseUp() {}
    // Reloads the cache with forcing.
    virtual void ReloadData();
    // The dictionary's picker; see SetPicker.
    virtual bool OpenPicker();

    // The normalisation of the code dictionaries after the list closed. A key that is a code gets
    // the text `lookup` gives for it. A key that is only the beginning of codes: of exactly one,
    // that entry is taken; of several, the box keeps the text when it is being left and the list
    // opens again on them (the focus comes back to the box); otherwise, and for any other text,
    // the box is emptied. A changed, valid text raises the box's OnSetValue.
    void normaliseCode(const std::function<bool(const QString& key, QString* text)>& lookup);
    // normaliseCode for a dictionary whose text is the code and its name ("C1 - name"), looked up
    // by the data module's validation (IsValidCustomer, ...).
    void normaliseNamedCode(bool (TDM::*isValid)(const QString& code, QString* name));
    // The codes of the dictionary's entries that begin with `key` (ignoring case), in cache order.
    QStringList codesStartingWith(const QString& key) const;

    // Column of the cache a key field names: 0 for "name", 1 for the cache's second column;
    // -1 for any other name.
    virtual int fieldColumn(const QString& field) const;
    // Whether the list shows the cache's second column too.
    bool m_showSecondColumn = false;
    QString m_secondFieldName;

    TDM* dm() const;
    const DictionaryCache& data() const;
    bool isOpen() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class CancelWatcher;
    void editEnter();
    void editExit();
    void reopenOnCandidates();
    void editChange();
    bool editKeyDown(int key);
    void showList();
    void rebuild();
    void setCurrentRow(int row);
    void setHighlight(bool on);
    void resetColumnWidth();
    int currentRow() const;
    int pageRows() const;
    void refreshPinyin() const;
    QString keyValue(int k) const;
    bool matches(const QString& column, const QString& value, int matchType, int index, bool isName) const;

    // Conditions of the record filter and of locating.
    QString m_keyFields = QStringLiteral("name");
    QVariant m_keyValues;
    QList<int> m_matchTypes;
    QList<int> m_logic;

    QTableWidget* m_entryTable;
    QWidget* m_buttonStrip;  // Refresh and Edit under the list
    QPushButton* m_refreshButton;
    QPushButton* m_editButton;

    Dictionary m_which;
    int m_designWidth;
    QPointer<QLineEdit> m_edit;
    QPointer<QObject> m_watchedEdit;  // m_edit as the event filter sees it
    TSelectorEdit* m_selectorEdit = nullptr;
    CancelWatcher* m_cancelWatcher = nullptr;
    QList<int> m_shown;
    bool m_filterOn = false;
    bool m_highlight = false;
    bool m_closing = false;
    bool m_leaving = false;        // the close-up comes from the box losing the focus
    bool m_reopenPending = false;  // the list opens again after the box was left
    mutable QStringList m_pinyinSource;
    mutable QStringList m_pinyin;
};

class TFrameCustomerSelector : public TFrameSelector {
    Q_OBJECT
public:
    explicit TFrameCustomerSelector(QWidget* host);

protected:
    void DoCloseUp() override;
};

class TFrameSupplierSelector : public TFrameSelector {
    Q_OBJECT
public:
    explicit TFrameSupplierSelector(QWidget* host);

protected:
    void DoCloseUp() override;
};

class TFrameEESelector : public TFrameSelector {
    Q_OBJECT
public:
    explicit TFrameEESelector(QWidget* host);

protected:
    void DoCloseUp() override;
};

class TFrameDeptSelector : public TFrameSelector {
    Q_OBJECT
public:
    explicit TFrameDeptSelector(QWidget* host);

protected:
    void DoCloseUp() override;
};

class TFrameFyfsSelector : public TFrameSelector {
    Q_OBJECT
public:
    explicit TFrameFyfsSelector(QWidget* host);
};

class TFrameXsfsSelector : public TFrameSelector {
    Q_OBJECT
public:
    explicit TFrameXsfsSelector(QWidget* host);
};

class TFrameCurrencySelector : public TFrameSelector {
    Q_OBJECT
public:
    explicit TFrameCurrencySelector(QWidget* host);
};

class TFrameTaxRateSelector : public TFrameSelector {
    Q_OBJECT
public:
    explicit TFrameTaxRateSelector(QWidget* host);
};

class TFrameUnitSelector : public TFrameSelector {
    Q_OBJECT
public:
    explicit TFrameUnitSelector(QWidget* host);
};
