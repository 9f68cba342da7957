// The SQL script splitter of the creation script, dumps and the user's scripts, in UTF-8 and the
// multi-byte Chinese character sets: no fault, and a script fed in pieces (as a file is read)
// splits exactly as the whole script does.
#include "core/db/script_runner.h"
#include "fuzz_support.h"

namespace {

QList<QByteArray> inPieces(QByteArrayView script, const QByteArray& charset, qsizetype piece, QList<int>* lines)
{
    db::ScriptSplitter s;
    s.setCharset(charset);
    QList<QByteArray> out;
    QByteArray statement;
    auto drain = [&] {
        while (s.next(&statement)) {
            out.append(statement);
            lines->append(s.lastLine());
        }
    };
    for (qsizetype at = 0; at < script.size(); at += piece) {
        s.feed(script.sliced(at, std::min(piece, script.size() - at)));
        drain();
    }
    s.finish();
    drain();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::StartQt();
    if (size < 2)
        return 0;
    static const QByteArray charsets[] = {"utf8mb4", "gbk", "gb18030", "big5", "latin1", "gb2312"};
    const QByteArray& charset = charsets[data[0] % std::size(charsets)];
    const qsizetype piece = 1 + data[1] % 64;
    const QByteArrayView script(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));
    const QList<QByteArray> whole = db::ScriptSplitter::split(script, charset);
    QList<int> lines, linesWhole;
    const QList<QByteArray> pieces = inPieces(script, charset, piece, &lines);
    if (pieces != whole)
        fuzz::Fail("pieces split differently from the whole script");
    inPieces(script, charset, script.size() + 1, &linesWhole);
    if (lines != linesWhole)
        fuzz::Fail("statement lines depend on how the script was read");
    for (int line : lines)
        if (line < 1 || line > script.count('\n') + 1)
            fuzz::Fail("a statement line outside the script");
    return 0;
}
