#pragma once
// What a list window keeps between sessions in its section of ColWidth.ini: the keyword history,
// paging, the three sort keys and the totals switch, and the advanced search's choices and its
// operator and value history per field. Read from and written into an IniFile the caller opened
// and saves (each key is written only when it changes).
#include "lists/list_query.h"

#include <QString>
#include <QStringList>

#include <array>

class IniFile;

struct ListState {
    QStringList keywordHistory;  // FullTextSearch, newest first
    bool fetchAll = false;       // FetchAll
    int fetchRows = 100;         // FetchRows
    // OrderIndex/OrderType, OrderIndex2/OrderType2, OrderIndex3/OrderType3.
    std::array<StoredSortKey, ListQuery::kSortKeys> sortKeys;
    bool autoTotal = true;  // AutoTotal
};

ListState ReadListState(const IniFile& ini, const QString& section);
// The keys written when the window closes: FullTextSearch, FetchAll, FetchRows.
void WriteListClosingState(IniFile& ini, const QString& section, const ListState& state);
// Sort key `index` (0 to 2): written on every change of the first key and by the sort dialog.
void WriteSortKey(IniFile& ini, const QString& section, int index, const StoredSortKey& key);
void WriteAutoTotal(IniFile& ini, const QString& section, bool on);

// A searched text goes to the front of the history: moved there when listed, inserted when not.
void PromoteKeyword(QStringList& history, const QString& text);

// --- The advanced search

// The dialog's last choices: PageIndex, F1Index, F2Index (field list positions, -1 none).
struct SearchDialogState {
    int pageIndex = 0;
    int field1 = -1;
    int field2 = -1;
};
SearchDialogState ReadSearchDialogState(const IniFile& ini, const QString& section);
void WriteSearchDialogState(IniFile& ini, const QString& section, const SearchDialogState& state);

// Per condition row (1 or 2) and field position k: the operator last used ("O1IndexOfField" + k,
// default 0) and the values typed before ("Words1IndexOfField" + k, comma text).
struct SearchFieldHistory {
    int operatorIndex = 0;
    QStringList values;
};
SearchFieldHistory ReadSearchFieldHistory(const IniFile& ini, const QString& section, int row, int field);
void WriteSearchFieldHistory(IniFile& ini, const QString& section, int row, int field, const SearchFieldHistory& history);
