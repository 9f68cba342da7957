/*
 * Maps a list window's saved settings to and from named keys in one section of an IniFile.
 * ReadListState fills a ListState and keeps each field's own default when its key is absent. Each
 * writer stores only its own group of keys, so the caller decides when the closing state, one sort
 * key or the totals switch is saved. The advanced search's dialog choices and per-field histories
 * use the same section under keys of their own, and every list of texts is kept as comma text.
 */
#include "lists/list_state.h"

#include "core/ini_file.h"
#include "core/texts.h"

namespace {

const QString kFullTextSearch = QStringLiteral("FullTextSearch");

QString OrderIndexKey(int index)
{
    // Key 0 has no suffix and later keys are numbered from 2: index 1 gives "OrderIndex2" and
    // index 2 gives "OrderIndex3", so there is never an "OrderIndex1".
    return index == 0 ? QStringLiteral("OrderIndex") : QStringLiteral("OrderIndex%1").arg(index + 1);
}

QString OrderTypeKey(int index)
{
    // Numbered like OrderIndexKey: "OrderType", "OrderType2", "OrderType3".
    return index == 0 ? QStringLiteral("OrderType") : QStringLiteral("OrderType%1").arg(index + 1);
}

QString OperatorKey(int row, int field)
{
    // Both row and field position go into the name: row 1 and field 4 give "O1IndexOfField4".
    return QStringLiteral("O%1IndexOfField%2").arg(row).arg(field);
}

QString WordsKey(int row, int field)
{
    // Built like OperatorKey: row 2 and field 0 give "Words2IndexOfField0".
    return QStringLiteral("Words%1IndexOfField%2").arg(row).arg(field);
}

}  // namespace

ListState ReadListState(const IniFile& ini, const QString& section)
{
    ListState state;
    // An absent key reads as empty text, so the history then starts empty.
    state.keywordHistory = ParseCommaText(ini.readString(section, kFullTextSearch, QString()));
    // Passing the struct's own value as the default keeps it when the key is missing.
    state.fetchAll = ini.readBool(section, QStringLiteral("FetchAll"), state.fetchAll);
    state.fetchRows = ini.readInteger(section, QStringLiteral("FetchRows"), state.fetchRows);
    for (int i = 0; i < ListQuery::kSortKeys; ++i) {
        // A missing key reads as index -1 and type -1, the stored form of no key. The values are
        // not range-checked here.
        state.sortKeys[size_t(i)].index = ini.readInteger(section, OrderIndexKey(i), -1);
        state.sortKeys[size_t(i)].type = ini.readInteger(section, OrderTypeKey(i), -1);
    }
    state.autoTotal = ini.readBool(section, QStringLiteral("AutoTotal"), state.autoTotal);
    return state;
}

void WriteListClosingState(IniFile& ini, const QString& section, const ListState& state)
{
    ini.writeString(section, kFullTextSearch, ToCommaText(state.keywordHistory));
    ini.writeBool(section, QStringLiteral("FetchAll"), state.fetchAll);
    ini.writeInteger(section, QStringLiteral("FetchRows"), state.fetchRows);
}

void WriteSortKey(IniFile& ini, const QString& section, int index, const StoredSortKey& key)
{
    // Indexes outside 0 to 2 are ignored, so nothing beyond OrderIndex3/OrderType3 is ever
    // written.
    if (index < 0 || index >= ListQuery::kSortKeys)
        return;
    ini.writeInteger(section, OrderIndexKey(index), key.index);
    ini.writeInteger(section, OrderTypeKey(index), key.type);
}

void WriteAutoTotal(IniFile& ini, const QString& section, bool on)
{
    ini.writeBool(section, QStringLiteral("AutoTotal"), on);
}

void PromoteKeyword(QStringList& history, const QString& text)
{
    // indexOf compares case-sensitively, so "abc" and "ABC" stay separate entries.
    const qsizetype at = history.indexOf(text);
    // Already first: nothing changes. A later entry is removed and then prepended, so the text is
    // never listed twice. At -1 it is only prepended, and the history is not capped here.
    if (at == 0)
        return;
    if (at > 0)
        history.removeAt(at);
    history.prepend(text);
}

SearchDialogState ReadSearchDialogState(const IniFile& ini, const QString& section)
{
    SearchDialogState state;
    state.pageIndex = ini.readInteger(section, QStringLiteral("PageIndex"), state.pageIndex);
    state.field1 = ini.readInteger(section, QStringLiteral("F1Index"), state.field1);
    state.field2 = ini.readInteger(section, QStringLiteral("F2Index"), state.field2);
    return state;
}

void WriteSearchDialogState(IniFile& ini, const QString& section, const SearchDialogState& state)
{
    ini.writeInteger(section, QStringLiteral("PageIndex"), state.pageIndex);
    ini.writeInteger(section, QStringLiteral("F1Index"), state.field1);
    ini.writeInteger(section, QStringLiteral("F2Index"), state.field2);
}

SearchFieldHistory ReadSearchFieldHistory(const IniFile& ini, const QString& section, int row, int field)
{
    SearchFieldHistory history;
    // With no saved key, the operator index is 0 and the value list is empty.
    history.operatorIndex = ini.readInteger(section, OperatorKey(row, field), 0);
    history.values = ParseCommaText(ini.readString(section, WordsKey(row, field), QString()));
    return history;
}

void WriteSearchFieldHistory(IniFile& ini, const QString& section, int row, int field, const SearchFieldHistory& history)
{
    ini.writeInteger(section, OperatorKey(row, field), history.operatorIndex);
    ini.writeString(section, WordsKey(row, field), ToCommaText(history.values));
}
