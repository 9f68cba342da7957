/*
 * Maps each character of a string to its initial letter through a table built at compile time over
 * one ideograph range; characters outside the range pass through unchanged, so the result keeps
 * the input's length.
 */
#include "core/pinyin.h"

#include "core/data_module.h"

namespace {

constexpr char kTable[] =
#include "pinyin_table.inc"
    ;
// The literal's terminating zero is not a table entry, hence the minus one, both here and in
// PinyinTable.
static_assert(sizeof kTable - 1 == kPinyinLast - kPinyinFirst + 1, "one letter per character of the range");

}  // namespace

QByteArrayView PinyinTable()
{
    return QByteArrayView(kTable, qsizetype(sizeof kTable - 1));
}

QChar PinyinInitial(QChar c)
{
    const char16_t u = c.unicode();
    if (u < kPinyinFirst || u > kPinyinLast)
        return c;
    return QChar(char16_t(kTable[u - kPinyinFirst]));
}

QString TDM::GetPinyin(const QString& text)
{
    QString result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        result[i] = PinyinInitial(text.at(i));
    return result;
}
