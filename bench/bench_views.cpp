// The main window over a large History: with 100,000 History records (all in
// the current month, so that the Mail History view's first filter shows them
// all), the time from choosing Mail History to the first screen of rows
// painted, the time to page through the grid from the first row to the last,
// and the memory the program holds before and after that scroll; then a text
// search of two prefix words until its first screen is painted and until its
// count follows, beside raw FTS5 giving the newest 20 matches of the words, and
// beside raw FTS5 giving what the first screen shows: the same search (all
// words in one of the four fields) and its oldest matches, as many as the
// screen holds (the records' dates follow their keys here, so the key order
// of the index is the grid's date order).
//
//   cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release -DVR_BUILD_BENCH=ON
//   cmake --build build-rel --target bench_views && QT_QPA_PLATFORM=offscreen build-rel/bench/bench_views [N [search]]
//
// N repetitions of each timing (7); "search" times the text search alone,
// without choosing the view and paging.

#include "BenchProgram.h"
#include "BenchSupport.h"
#include "BenchText.h"
#include "data/DataModule.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DateTime.h"
#include "platform/RegistryStore.h"
#include "platform/Table.h"
#include "settings/LiveSettings.h"
#include "shared/DatePeriods.h"
#include "platform/FullTextIndex.h"
#include "shell/ui/HistoryFilters.h"
#include "shell/ui/MessageGridModel.h"
#include "shell/ui/MainWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int Records = 100000;

void FillHistory(Database &db)
{
    const SerialDateTime now = Now();
    const SerialDateTime start = EncodeDate(CurrentYear(), CurrentMonth(), 1);
    FillBenchHistory(db, Records, 7000, start, start + qMax(now - start, 0.5));
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    PrepareOffscreenRun(dir);
    QApplication app(argc, argv);
    const int repetitions = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 7;
    const bool searchOnly = argc > 2 && QString::fromLocal8Bit(argv[2]) == QLatin1String("search");
    ProgramComposition composition;
    PrintingPrompter prompter;
    StartUpObjects objects;
    if (!StartBenchProgram(dir, composition, prompter, objects))
        return 1;
    MainWindow &w = *objects.theMainWindow;
    std::fprintf(stderr, "building a History of %d records ...\n", Records);
    FillHistory(theDataModule->DBVdr());
    theDataModule->tblHistory->Refresh();
    w.resize(1200, 800);
    w.show();
    w.ShowCurrentMode(true);
    w.SetCurrentMode(1);
    QApplication::processEvents();
    QTreeView *grid = w.dxgMessages;

    // Choosing Mail History until its first screen is painted.
    std::vector<double> switches;
    double first = 0;
    for (int r = 0; r < (searchOnly ? 1 : repetitions + 1); ++r) {
        w.SetCurrentMode(1);
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        w.SetCurrentMode(4);
        grid->viewport()->repaint();
        const double ms = Ms(t);
        if (r == 0)
            first = ms;
        else
            switches.push_back(ms);
        QApplication::processEvents();
    }
    const int shown = w.MessagesModel()->RecordCount();

    // Paging from the first row to the last, painting every page.
    grid->setFocus();
    QScrollBar *bar = grid->verticalScrollBar();
    const double before = ResidentMB();
    QElapsedTimer t;
    t.start();
    int pages = 0;
    for (int value = 0; !searchOnly; value += bar->pageStep()) {
        bar->setValue(qMin(value, bar->maximum()));
        grid->viewport()->repaint();
        ++pages;
        if (value >= bar->maximum())
            break;
    }
    const double scroll = Ms(t);
    const double after = ResidentMB();
    // And back to the top in jumps, as a dragged scroll bar does.
    QElapsedTimer back;
    back.start();
    for (int step = 10; step >= 0 && !searchOnly; --step) {
        bar->setValue(bar->maximum() * step / 10);
        grid->viewport()->repaint();
    }
    const double jumps = Ms(back);
    const double end = ResidentMB();

    // A text search of two prefix words, as typed in the search box.
    const QString words = QStringLiteral("wat* pri*");
    SelectHistoryFilterType(w.cmbHistoryFilter, hftTextSearch);
    w.cmbHistorySearch->setEditText(words);
    QApplication::processEvents();
    std::vector<double> searches, counted, readies;
    int matches = 0;
    int screenRows = 0;
    TableGridModel *model = w.MessagesModel();
    for (int r = 0; r < repetitions + 1; ++r) {
        // Until the rows of the first screen are read (every cell's text
        // asked of the model, as the paint asks it), the paint left to the
        // event loop; the first, unmeasured round finds how many rows the
        // screen holds.
        if (r > 0) {
            QElapsedTimer s;
            s.start();
            w.btnHistorySearch->click();
            for (int row = 0; row < screenRows; ++row)
                for (int column = 0; column < model->columnCount(); ++column)
                    model->data(model->index(row, column), Qt::DisplayRole);
            readies.push_back(Ms(s));
            QApplication::processEvents();
        }
        // Until the first screen is painted, then until the count follows.
        QElapsedTimer s;
        s.start();
        w.btnHistorySearch->click();
        grid->viewport()->repaint();
        const double painted = Ms(s);
        QApplication::processEvents();
        matches = model->RecordCount();
        const double all = Ms(s);
        if (r > 0) {
            searches.push_back(painted);
            counted.push_back(all);
        } else {
            const QModelIndex lastShown = grid->indexAt(QPoint(1, grid->viewport()->height() - 1));
            screenRows = lastShown.isValid() ? lastShown.row() + 1 : matches;
        }
    }
    // The rows the first screen shows, at the top of the grid.
    QVector<qint64> screenKeys;
    for (int row = 0; row < screenRows; ++row)
        screenKeys << model->KeyOfRow(row);

    // The peers: FTS5 alone. A statement run Repetitions times (after one
    // unmeasured run) with one text bound; the keys of its last run.
    sqlite3 *h = theDataModule->DBVdr().NativeHandle();
    auto timeFts = [&](const QString &sql, const QString &match, QVector<qint64> &keys) {
        const QByteArray statement = sql.toUtf8();
        const QByteArray text = match.toUtf8();
        std::vector<double> times;
        for (int r = 0; r < repetitions + 1; ++r) {
            keys.clear();
            QElapsedTimer p;
            p.start();
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(h, statement.constData(), -1, &st, nullptr);
            sqlite3_bind_text(st, 1, text.constData(), int(text.size()), SQLITE_STATIC);
            while (sqlite3_step(st) == SQLITE_ROW)
                keys << sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
            if (r > 0)
                times.push_back(Ms(p));
        }
        return Median(times);
    };
    const QString fts = Database::QuoteName(FullText::FtsTableName(QStringLiteral("History")));
    QVector<qint64> newestKeys, oldestKeys;
    // The newest 20 matches of the words in any field.
    const double peer = timeFts(QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ? ORDER BY rowid DESC LIMIT 20").arg(fts),
                                words, newestKeys);
    // The first screen's rows: the grid's own search as the index takes it.
    QVariantList searchParams;
    theDataModule->DBVdr().FilterToSql(QStringLiteral("History"), theDataModule->tblHistory->Filter(), searchParams);
    const double screenPeer =
        timeFts(QStringLiteral("SELECT rowid FROM %1 WHERE %1 MATCH ? ORDER BY rowid LIMIT %2").arg(fts).arg(screenRows),
                searchParams.value(0).toString(), oldestKeys);

    std::printf("Mail History over %d History records (%d shown by the month filter)\n", Records, shown);
    if (!searchOnly) {
        std::printf("  choosing Mail History until the first screen is painted: first %.1f ms, then median %.1f ms "
                    "(of %d)\n",
                    first, Median(switches), repetitions);
        std::printf("  paging end to end: %d pages in %.0f ms (%.2f ms a page)\n", pages, scroll, scroll / pages);
        std::printf("  11 jumps across the whole list: %.1f ms\n", jumps);
        std::printf("  resident memory: %.1f MB before the scroll, %.1f MB after it, %.1f MB after the jumps\n", before,
                    after, end);
    }
    std::printf("  text search \"%s\" (%d matches): the first screen's rows read median %.1f ms, first screen painted "
                "%.1f ms, count followed %.1f ms\n",
                qPrintable(words), matches, Median(readies), Median(searches), Median(counted));
    std::printf("    raw FTS5 newest 20 of the words: %.1f ms (rows read %.2fx, painted %.2fx)\n", peer,
                Median(readies) / peer, Median(searches) / peer);
    std::printf("    raw FTS5 the first screen's %d rows (same search, same rows%s, same order): %.1f ms "
                "(rows read %.2fx, painted %.2fx)\n",
                screenRows, oldestKeys == screenKeys ? "" : " NOT", screenPeer, Median(readies) / screenPeer,
                Median(searches) / screenPeer);
    ShutDown(objects);
    return prompter.shown == 0 ? 0 : 2;
}
