#pragma once
// Pinyin initials of the CJK unified ideographs U+4E00 … U+9FA5, used by the searches that accept
// a name's initials (中国 → ZG). The table is generated at build time (tools/gen_pinyin.cpp).
#include <QByteArrayView>
#include <QChar>

constexpr char16_t kPinyinFirst = 0x4E00;
constexpr char16_t kPinyinLast = 0x9FA5;

// One upper-case letter per character of the range, or '*' for a character without a reading.
QByteArrayView PinyinTable();

// The initial of `c` in the range; `c` itself outside it.
QChar PinyinInitial(QChar c);
