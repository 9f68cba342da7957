// Build-time generator of the pinyin initials table: one letter for each character U+4E00 … U+9FA5.
//
//   gen_pinyin <Unihan_Readings.txt[.bz2]> <output.inc>
//
// The letter comes from the character's place in GB2312 where it is a level-1 character: rows 16–55
// of GB2312 are ordered by pinyin, so the code ranges below give the initial as people look it up
// in that order (长 is filed under C there). Other characters take the initial of their first
// kMandarin reading in the Unihan database; a character with neither gets "*".
// The output is a C++ string literal of 20902 characters, included by pinyin.cpp.
#include "core/save_file.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

#include <bzlib.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

constexpr char32_t kFirst = 0x4E00;
constexpr char32_t kLast = 0x9FA5;

// First GB2312 code of each initial in the level-1 block (0xB0A1 … 0xD7F9); a letter runs up to
// the code before the next entry. I, U and V start no Mandarin syllable.
struct LetterStart {
    unsigned code;
    char letter;
};
constexpr LetterStart kLevel1[] = {
    {0xB0A1, 'A'}, {0xB0C5, 'B'}, {0xB2C1, 'C'}, {0xB4EE, 'D'}, {0xB6EA, 'E'}, {0xB7A2, 'F'},
    {0xB8C1, 'G'}, {0xB9FE, 'H'}, {0xBBF7, 'J'}, {0xBFA6, 'K'}, {0xC0AC, 'L'}, {0xC2E8, 'M'},
    {0xC4C3, 'N'}, {0xC5B6, 'O'}, {0xC5BE, 'P'}, {0xC6DA, 'Q'}, {0xC8BB, 'R'}, {0xC8F6, 'S'},
    {0xCBFA, 'T'}, {0xCDDA, 'W'}, {0xCEF4, 'X'}, {0xD1B9, 'Y'}, {0xD4D1, 'Z'},
};
constexpr unsigned kLevel1End = 0xD7F9;  // 座, the last level-1 character

char letterOfLevel1(unsigned code)
{
    if (code < kLevel1[0].code || code > kLevel1End)
        return 0;
    char letter = 0;
    for (const LetterStart& s : kLevel1)
        if (code >= s.code)
            letter = s.letter;
    return letter;
}

bool readFile(const QString& path, QByteArray* out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "gen_pinyin: cannot open %s\n", qPrintable(path));
        return false;
    }
    const QByteArray data = file.readAll();
    if (!path.endsWith(QLatin1String(".bz2"))) {
        *out = data;
        return true;
    }
    bz_stream s{};
    if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK)
        return false;
    s.next_in = const_cast<char*>(data.constData());
    s.avail_in = static_cast<unsigned>(data.size());
    char buffer[1 << 16];
    int rc = BZ_OK;
    while (rc == BZ_OK) {
        s.next_out = buffer;
        s.avail_out = sizeof buffer;
        rc = BZ2_bzDecompress(&s);
        out->append(buffer, qsizetype(sizeof buffer - s.avail_out));
        if (rc == BZ_OK && s.avail_in == 0 && s.avail_out != 0)
            break;  // input ended without an end-of-stream mark
    }
    BZ2_bzDecompressEnd(&s);
    if (rc != BZ_STREAM_END) {
        std::fprintf(stderr, "gen_pinyin: %s is not a complete bzip2 file\n", qPrintable(path));
        return false;
    }
    return true;
}

// Upper-case initial of a pinyin syllable with tone marks ("zhōng" → 'Z', "ǎi" → 'A'); 0 when
// the syllable does not start with a Latin letter.
char initialOf(const QString& syllable)
{
    const QString plain = syllable.normalized(QString::NormalizationForm_D);
    if (plain.isEmpty())
        return 0;
    const char16_t c = plain.at(0).toUpper().unicode();
    return (c >= u'A' && c <= u'Z') ? char(c) : 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gen_pinyin <Unihan_Readings.txt[.bz2]> <output.inc>\n");
        return 2;
    }
    QByteArray readings;
    if (!readFile(QString::fromLocal8Bit(argv[1]), &readings))
        return 1;

    // kMandarin: "U+4E2D<TAB>kMandarin<TAB>zhōng zhòng" — the first reading is the common one.
    QHash<char32_t, char> mandarin;
    for (const QByteArray& line : readings.split('\n')) {
        if (!line.startsWith("U+"))
            continue;
        const QList<QByteArray> parts = line.split('\t');
        if (parts.size() < 3 || parts[1] != "kMandarin")
            continue;
        bool ok = false;
        const char32_t cp = parts[0].mid(2).toUInt(&ok, 16);
        const QString first = QString::fromUtf8(parts[2].trimmed()).section(u' ', 0, 0);
        if (ok && initialOf(first))
            mandarin.insert(cp, initialOf(first));
    }
    if (mandarin.size() < 20000) {
        std::fprintf(stderr, "gen_pinyin: only %lld kMandarin readings found in %s\n",
                     static_cast<long long>(mandarin.size()), argv[1]);
        return 1;
    }

    if (!QStringEncoder("GB2312").isValid() || !QStringDecoder("GB2312").isValid()) {
        std::fprintf(stderr, "gen_pinyin: no GB2312 converter in this Qt build\n");
        return 1;
    }

    std::vector<char> table;
    table.reserve(kLast - kFirst + 1);
    // Per letter: the characters at the lowest and the highest level-1 code, for the check below.
    struct Ends {
        char32_t character[2];
        unsigned code[2];
    };
    QHash<char, Ends> level1Ends;
    int fromGb2312 = 0, fromMandarin = 0, none = 0;
    for (char32_t cp = kFirst; cp <= kLast; ++cp) {
        const QChar ch{char16_t(cp)};
        // A fresh converter for each character: the ICU-backed ones keep their error flag.
        QStringEncoder toGb("GB2312");
        const QByteArray gb = toGb.encode(QStringView(&ch, 1));
        char letter = 0;
        if (!toGb.hasError() && gb.size() == 2) {
            QStringDecoder fromGb("GB2312");
            // Only a code that decodes back to the same character counts (no fallback mappings).
            if (QString(fromGb.decode(gb)) == QString(ch) && !fromGb.hasError()) {
                const unsigned code = (unsigned(uchar(gb[0])) << 8) | uchar(gb[1]);
                letter = letterOfLevel1(code);
                if (letter) {
                    auto it = level1Ends.find(letter);
                    if (it == level1Ends.end())
                        it = level1Ends.insert(letter, Ends{{cp, cp}, {code, code}});
                    if (code < it->code[0])
                        it->character[0] = cp, it->code[0] = code;
                    if (code > it->code[1])
                        it->character[1] = cp, it->code[1] = code;
                }
            }
        }
        if (letter) {
            ++fromGb2312;
        } else if (mandarin.contains(cp)) {
            letter = mandarin.value(cp);
            ++fromMandarin;
        } else {
            letter = '*';
            ++none;
        }
        table.push_back(letter);
    }

    // The level-1 ranges must agree with the readings at both ends of every letter: a wrong range
    // start would show here instead of in a user's search.
    if (level1Ends.size() != int(std::size(kLevel1))) {
        std::fprintf(stderr, "gen_pinyin: GB2312 level 1 gave %lld letters instead of %d\n",
                     static_cast<long long>(level1Ends.size()), int(std::size(kLevel1)));
        return 1;
    }
    for (auto it = level1Ends.cbegin(); it != level1Ends.cend(); ++it)
        for (int end = 0; end < 2; ++end)
            if (mandarin.value(it->character[end]) != it.key()) {
                std::fprintf(stderr, "gen_pinyin: GB2312 %X (U+%04X) is filed under %c but read %c\n", it->code[end],
                             unsigned(it->character[end]), it.key(), mandarin.value(it->character[end], '?'));
                return 1;
            }

    QByteArray text = "// Generated by gen_pinyin from GB2312 order and Unihan kMandarin: U+4E00 … U+9FA5.\n";
    for (size_t i = 0; i < table.size(); i += 96) {
        text += '"';
        text.append(table.data() + i, qsizetype(std::min<size_t>(96, table.size() - i)));
        text += "\"\n";
    }
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly) || !SaveWhole(out, text)) {
        std::fprintf(stderr, "gen_pinyin: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("gen_pinyin: %d from GB2312 level 1, %d from kMandarin, %d without a reading\n", fromGb2312,
                fromMandarin, none);
    return 0;
}
