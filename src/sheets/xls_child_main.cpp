// songda-xls: reads one Excel 97–2003 workbook with FreeXL and writes the sheets, or the reason it
// could not, to its standard output (xls_answer.h). The program starts it for every .xls it
// imports: FreeXL crashes or recurses without end on some damaged files, and a crash here only
// ends this process. Exit status 0 means an answer was written; anything else, that the file could
// not be read. Usage: songda-xls --max-file-bytes=N --max-rows=N --max-columns=N --max-cells=N
// --max-seconds=N -- FILE
#include "sheets/read_support.h"
#include "sheets/xls_answer.h"

#include <QFile>

#include <sys/resource.h>

#include <cstdio>

namespace {

// AddressSanitizer reserves terabytes of address space for its shadow memory before main(): a cap
// on the address space would then fail every allocation of a normal read.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

void limit(int resource, rlim_t soft, rlim_t hard)
{
    rlimit value{soft, hard};
    if (setrlimit(resource, &value) != 0)
        std::perror("songda-xls: setrlimit");
}

// A read that runs away ends here instead of taking the machine's memory or running on after the
// program gave up waiting: memory for the file and the cells the limits allow plus the program
// itself, processor time as long as the program waits. A crash leaves no core file behind.
void limitResources(const sheets::ReadLimits& limits)
{
    if (!kAddressSanitizer) {
        // About 160 bytes a cell: the cell itself, its row and FreeXL's copy. Limits too large to
        // add up leave the address space open rather than wrap round to a cap that fails every read.
        rlim_t cells = 0;
        rlim_t bytes = 0;
        if (__builtin_mul_overflow(rlim_t(limits.maxCells), rlim_t(160), &cells)
            || __builtin_add_overflow(cells, 2 * rlim_t(limits.maxFileBytes) + (rlim_t(1) << 30), &bytes))
            bytes = RLIM_INFINITY;
        limit(RLIMIT_AS, bytes, bytes);
    }
    limit(RLIMIT_CPU, rlim_t(limits.maxSeconds), rlim_t(limits.maxSeconds) + 5);
    limit(RLIMIT_CORE, 0, 0);
}

}  // namespace

int main(int argc, char* argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QFile::decodeName(argv[i]));
    QString path;
    sheets::ReadLimits limits;
    if (!sheets::ParseXlsReaderArguments(arguments, &path, &limits)) {
        std::fputs("usage: songda-xls --max-file-bytes=N --max-rows=N --max-columns=N --max-cells=N --max-seconds=N -- FILE\n",
                   stderr);
        return 2;
    }
    limitResources(limits);

    sheets::XlsAnswer answer;
    sheets::ReadError unused;
    if (!sheets::CheckFileSize(path, limits, &unused))
        answer.failure = {sheets::XlsFailure::CannotOpen, 0};
    else
        sheets::ReadXlsWorkbook(path, limits, &answer.sheets, &answer.failure);

    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly) || !sheets::WriteXlsAnswer(&out, answer) || !out.flush()) {
        std::fputs("songda-xls: the answer could not be written\n", stderr);
        return 3;
    }
    return 0;
}
