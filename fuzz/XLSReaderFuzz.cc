// libFuzzer target for the workbook reader (fuzz/run.sh xls-read).
// The first input byte chooses what the rest is: a BIFF8 or BIFF5 workbook
// stream, or a plain worksheet file.
#include "exchange/XLSReader.h"
#include "FuzzPrompter.h"
#include "TestAppServices.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "xls-read-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTemporaryDir dir;
    // The services the reader reaches: its error boxes and the debug log
    // (emptied after every input).
    static FuzzPrompter prompter;
    static TestAppServices services(dir.path() + QStringLiteral("/settings/"));
    Services().prompter = &prompter;
    services.log.clear();
    if (size < 1)
        return 0;
    const QByteArray body(reinterpret_cast<const char *>(data + 1), int(size - 1));
    XLSReader r;
    r.ErrorLevel = data[0] & 0x80 ? xelIgnore : xelMessage;
    int events = 0;
    r.OnSheet = [](XLSReader &, const QString &, int index, bool &readIt) { readIt = index % 2 == 0; };
    r.OnNumberCell = [&](XLSReader &, int, int, int, double, bool) { ++events; };
    r.OnDateTimeCell = [&](XLSReader &, int, int, int, double, bool) { ++events; };
    r.OnStringCell = [&](XLSReader &, int, int, int, const QString &s, bool) { events += int(s.size() > 0); };
    r.OnRichCell = [&](XLSReader &, int, int, int, const QString &, const QByteArray &f) { events += int(f.size()); };
    r.OnBoolCell = [&](XLSReader &, int, int, int, bool, bool) { ++events; };
    r.OnFormulaCell = [&](XLSReader &, int, int, const QString &f) { events += int(f.size() > 0); };
    r.OnBlankCell = [&](XLSReader &, int, int, int) { ++events; };
    r.OnRow = [&](XLSReader &, int, int, int, int, int) { ++events; };
    r.OnCol = [&](XLSReader &, int, int, int, int) { ++events; };
    try {
        switch (data[0] % 3) {
        case 0: r.ReadWorkbookStream(body, true); break;
        case 1: r.ReadWorkbookStream(body, false); break;
        default: {
            const QString path = dir.path() + QStringLiteral("/input.xls");
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 0;
            f.write(body);
            f.close();
            r.FileName = path;
            r.Read();
            break;
        }
        }
    } catch (const std::exception &) {
        // Errors while opening are the caller's; they must only be clean.
    }
    return 0;
}
