/*
 * Tests the database back-up, the archiving of old History records and the maintenance run against
 * a data module with a temporary folder. Most tests fill tables through small helpers, set the
 * global options, call the function under test, and then read back the files, the table rows and
 * the messages caught by the prompter. The maintenance order is tested apart from the real steps,
 * with lambdas that only log their calls. Options and the prompter's record carry over from one
 * call to the next within a test, so each stage resets what it depends on.
 */
#include "DataModuleFixture.h"
#include "FailingFileLayer.h"
#include "FixedClock.h"
#include "data/DatabaseTables.h"
#include "platform/FormatSettings.h"
#include "platform/Text.h"
#include "shared/StringLists.h"
#include "settings/LiveSettings.h"
#include "shell/DatabaseBackUp.h"
#include "shell/DatabaseMaintenance.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {
QString FileText(const QString &path)
{
    QString text;
    ReadTextFile(path, text);
    return text;
}
// Lists plain files only, without subfolders, and gives an empty list for a folder that does not
// exist. The sort is case-sensitive, so a whole list can be compared with an expected one written
// in that same order.
QStringList FilesIn(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Files);
    names.sort();
    return names;
}
} // namespace

// Adds row builders to the data module fixture. The back-up folder lies under the fixture's own
// directory and is not created here, so a test can check that the back-up creates it.
class BackUpTest : public DataModuleFixture {
protected:
    // Ends with a slash because the tests append file names and subfolders to it directly.
    QString backUpFolder() const { return dir.path() + QStringLiteral("/backup/"); }
    void AddContact(const QString &email, const QString &name)
    {
        Table *t = dm->tblContacts;
        t->Append();
        t->FieldByName(FieldNames::Contacts::Email).SetAsString(email);
        t->FieldByName(FieldNames::Contacts::FullName).SetAsString(name);
        t->Post();
    }
    // Returns the key of the row just posted, so a test can go back to that row later. The date is
    // a serial day number: subtracting 400 from it means 400 days earlier.
    qint64 AddHistory(const QString &subject, SerialDateTime date)
    {
        Table *t = dm->tblHistory;
        t->Append();
        t->FieldByName(FieldNames::History::Subject).SetAsString(subject);
        t->FieldByName(FieldNames::History::Date).SetAsDateTime(date);
        t->Post();
        return t->CurrentKey();
    }
};

TEST(BackUpNamesTest, FileNamesWithAndWithoutTheDate)
{
    // The date in a file name follows the global format settings, so the test fixes them and puts
    // the saved ones back at the end. The checks in between are EXPECT, not ASSERT, so a failed
    // one still reaches the restore.
    FormatSettings fs = GlobalFormatSettings();
    fs.ShortDateFormat = QStringLiteral("m/d/yyyy");
    fs.DateSeparator = QLatin1Char('/');
    const FormatSettings saved = GlobalFormatSettings();
    SetGlobalFormatSettings(fs);
    // Half a day is added to make it noon, which shows that the time of day leaves no trace in the
    // name.
    const SerialDateTime day = EncodeDate(2024, 3, 5) + 0.5;
    // The folder is given once without and once with a closing slash, and both must yield a single
    // slash before the name. In the dated name, 3/5/2024 becomes 3-5-2024, since a slash would be
    // taken as a folder separator.
    EXPECT_EQ(BackUpFileName(QStringLiteral("/b"), QStringLiteral("Contacts"), false, day, QStringLiteral(".csv")),
              QStringLiteral("/b/Vandor_Relay_Contacts_Backup.csv"));
    EXPECT_EQ(BackUpFileName(QStringLiteral("/b/"), QStringLiteral("Quick_Text"), true, day, QStringLiteral(".txt")),
              QStringLiteral("/b/Vandor_Relay_Quick_Text_Backup_3-5-2024.txt"));
    SetGlobalFormatSettings(saved);

    // Quotes inside a cell are doubled, so a reader gets the cell back.
    EXPECT_EQ(CsvRow({QStringLiteral("plain"), QStringLiteral("say \"hi\""), QStringLiteral("a,b"), QString()}),
              QStringLiteral("plain,\"say \"\"hi\"\"\",\"a,b\","));
}

TEST_F(BackUpTest, WritesFourFilesIntoANewFolderAndOverwritesThemNextTime)
{
    AddContact(QStringLiteral("ann@example.com"), QStringLiteral("Ann \"The Boss\" Lee"));
    Options().edtBackUpFolder = backUpFolder();   // does not exist yet
    // Without new names the date is left out, so the second run below writes to the same four
    // paths.
    Options().chknewBUfilename = false;
    // An empty extension makes the back-up choose .csv and store that choice in the options, as
    // checked after the call.
    Options().BackUpFileExtension.clear();
    EXPECT_TRUE(BackUpDatabase(true, true));
    EXPECT_EQ(Options().BackUpFileExtension, QStringLiteral(".csv"));
    // Kept in alphabetical order, because FilesIn returns its names sorted.
    const QStringList expected{QStringLiteral("Vandor_Relay_Contacts_Backup.csv"),
                               QStringLiteral("Vandor_Relay_Message_History_Backup.csv"),
                               QStringLiteral("Vandor_Relay_Quick_Text_Backup.csv"),
                               QStringLiteral("Vandor_Relay_Responses_Backup.csv")};
    EXPECT_EQ(FilesIn(backUpFolder()), expected);
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().first(), QStringLiteral("Your back up has been saved to the folder ") +
                                               backUpFolder() +
                                               QStringLiteral(".  You can view it with a spreadsheet program or with "
                                                              "a text editor."));

    // The contact's name comes back whole from the file, quotes and all.
    const QStringList lines = SplitLines(FileText(backUpFolder() + expected[0]));
    ASSERT_GE(lines.size(), 2);
    QStringList header, row;
    SetDelimitedTextWith(header, QLatin1Char(','), lines[0]);
    SetDelimitedTextWith(row, QLatin1Char(','), lines[1]);
    // Accepts either spelling of the column heading. indexOf gives -1 when neither is there, and
    // the assertion that follows then prints the whole header.
    const int nameColumn = header.indexOf(QStringLiteral("Full Name")) >= 0 ? header.indexOf(QStringLiteral("Full Name"))
                                                                              : header.indexOf(QStringLiteral("FullName"));
    ASSERT_GE(nameColumn, 0) << header.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(row.value(nameColumn), QStringLiteral("Ann \"The Boss\" Lee"));

    // Without new names a second back-up leaves the same four files; the
    // automatic one says nothing.
    prompter.clear();
    EXPECT_TRUE(BackUpDatabase(false, true));
    EXPECT_EQ(FilesIn(backUpFolder()), expected);
    EXPECT_TRUE(prompter.calls().isEmpty());
}

TEST_F(BackUpTest, AFailedWriteKeepsTheLastBackUpAndLeavesNoPartialFile)
{
    AddContact(QStringLiteral("ann@example.com"), QStringLiteral("Ann"));
    Options().edtBackUpFolder = backUpFolder();
    ASSERT_TRUE(BackUpDatabase(false, true));
    const QString contacts = backUpFolder() + QStringLiteral("Vandor_Relay_Contacts_Backup.csv");
    const QString before = FileText(contacts);
    // Bob makes the table differ from the saved file, so a contacts file that had been rewritten
    // would no longer equal the earlier text.
    AddContact(QStringLiteral("bob@example.com"), QStringLiteral("Bob"));
    {
        // Lives only in this block, so it is gone before the files are read back below.
        FailingFileLayer failing;
        failing.FailAfterBytes = 10;
        prompter.clear();
        EXPECT_FALSE(BackUpDatabase(false, true));
        // The responses fail first: nothing later is written.
        ASSERT_EQ(prompter.messages().size(), 1);
        EXPECT_TRUE(prompter.messages().first().startsWith(
            QStringLiteral("An error was encountered exporting your records to the file, ")));
    }
    EXPECT_EQ(FileText(contacts), before);
    // Still the four files of the first run; a leftover from the broken write would make it five.
    EXPECT_EQ(FilesIn(backUpFolder()).size(), 4);
}

TEST_F(BackUpTest, NoFolderAsksForOneAndDecliningWritesNothing)
{
    Options().edtBackUpFolder.clear();
    prompter.answer(mrNo);
    EXPECT_FALSE(BackUpDatabase(true, true));
    ASSERT_EQ(prompter.messages().size(), 1);
    EXPECT_EQ(prompter.messages().first(), QStringLiteral("You have not specified a valid folder for backing up "
                                                          "your database.  Do you want to do this now?"));

    // Drops the message from the refused run. The replies must be set before the call, because the
    // questions are asked inside it: yes to the offer, then the folder, then OK.
    prompter.clear();
    prompter.answer(mrYes);
    prompter.answerText(backUpFolder() + QStringLiteral("chosen"));
    prompter.answer(mrOK);
    EXPECT_TRUE(BackUpDatabase(true, true));
    // The chosen folder is kept in the options exactly as entered, without a closing slash, and
    // the files still land inside it.
    EXPECT_EQ(Options().edtBackUpFolder, backUpFolder() + QStringLiteral("chosen"));
    EXPECT_EQ(FilesIn(backUpFolder() + QStringLiteral("chosen")).size(), 4);
}

TEST_F(BackUpTest, ArchivingMovesOldHistoryIntoAFileOfItsOwnEachTime)
{
    // The fixed day gives the archive its name, History-2024-06-01. With a limit of 12 months,
    // rows 400 and 500 days old are past it, since the year before that day has 366 days, while
    // the one 10 days old is not.
    FixedClock clock(2024, 6, 1, 12);
    const SerialDateTime now = Now();
    Options().ArchiveHistoryAsCSV = true;
    AddHistory(QStringLiteral("old 1"), now - 400);
    AddHistory(QStringLiteral("new"), now - 10);
    AddHistory(QStringLiteral("old 2"), now - 500);   // after a newer one in Index order: stays
    EXPECT_EQ(ArchiveOldHistory(*dm, 12), MaintenanceStep::Done);
    const QString archive = dbFolder() + QStringLiteral("Archive/");
    EXPECT_EQ(FilesIn(archive), QStringList{QStringLiteral("History-2024-06-01.csv")});
    const QString text = FileText(archive + QStringLiteral("History-2024-06-01.csv"));
    EXPECT_TRUE(text.contains(QStringLiteral("old 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("old 2")));
    EXPECT_FALSE(text.contains(QStringLiteral("new")));
    // Three rows went in and one is deleted: "old 1", which stands before the newer row. "old 2"
    // is in the file and also remains in the table.
    EXPECT_EQ(RowCount(TableNames::History), 2);
    EXPECT_EQ(RowCount(TableNames::History, QStringLiteral("Subject='old 1'")), 0);

    // A second archive on the same day does not replace the first one.
    AddHistory(QStringLiteral("old 3"), now - 600);
    EXPECT_EQ(ArchiveOldHistory(*dm, 12), MaintenanceStep::Done);
    // The second file gets a name of its own, so the count rises to two and the first file still
    // holds "old 1".
    EXPECT_EQ(FilesIn(archive).size(), 2);
    EXPECT_TRUE(FileText(archive + QStringLiteral("History-2024-06-01.csv")).contains(QStringLiteral("old 1")));

    // Nothing old enough: no file and nothing deleted.
    const int before = RowCount(TableNames::History);
    // 1000 months is over 80 years, so even the row 600 days old is too recent.
    EXPECT_EQ(ArchiveOldHistory(*dm, 1000), MaintenanceStep::Done);
    EXPECT_EQ(RowCount(TableNames::History), before);
    EXPECT_EQ(FilesIn(archive).size(), 2);

    // Without the CSV switch the archive is a workbook.
    Options().ArchiveHistoryAsCSV = false;
    // There is still something to export here, because old rows placed after the newer one have
    // stayed in the table.
    EXPECT_EQ(ArchiveOldHistory(*dm, 12), MaintenanceStep::Done);
    EXPECT_TRUE(FilesIn(archive).contains(QStringLiteral("History-2024-06-01.xls")));
    EXPECT_GT(QFileInfo(archive + QStringLiteral("History-2024-06-01.xls")).size(), 0);
}

// Archiving shows what it deletes (old History records), and leaves no
// "Archive" folder it made and did not use; one the user had stays.
TEST_F(BackUpTest, ArchivingSaysWhatItDeletesAndLeavesNoUnusedFolder)
{
    FixedClock clock(2024, 6, 1, 12);
    const SerialDateTime now = Now();
    Options().ArchiveHistoryAsCSV = true;
    const QString archive = dbFolder() + QStringLiteral("Archive/");
    // The key is kept so that this row can be removed once the cases with nothing to archive are
    // done.
    const qint64 recent = AddHistory(QStringLiteral("new"), now - 10);

    // Nothing old enough: no file, and no folder.
    ASSERT_FALSE(QFileInfo::exists(archive));
    EXPECT_EQ(ArchiveOldHistory(*dm, 12), MaintenanceStep::Done);
    EXPECT_FALSE(QFileInfo::exists(archive));
    EXPECT_EQ(RowCount(TableNames::History), 1);
    // A folder that was there before stays, empty as it was.
    ASSERT_TRUE(QDir().mkpath(archive));
    EXPECT_EQ(ArchiveOldHistory(*dm, 12), MaintenanceStep::Done);
    EXPECT_TRUE(QFileInfo(archive).isDir());
    // rmdir only removes an empty folder, so this also proves that the call put nothing in it. It
    // clears the way for the next case, which needs the folder to be made anew.
    ASSERT_TRUE(QDir().rmdir(archive));

    // Old records: the file in a new folder, and the progress names what
    // is deleted.
    ASSERT_TRUE(dm->tblHistory->GotoKey(recent));
    dm->tblHistory->Delete();
    for (int i = 1; i <= 3; ++i)
        AddHistory(QStringLiteral("old %1").arg(i), now - 400 - i);
    // Forgets the progress of the earlier calls, so that the captions and texts checked below come
    // from this archive alone.
    services.progressCaptions.clear();
    services.progressTexts.clear();
    EXPECT_EQ(ArchiveOldHistory(*dm, 12), MaintenanceStep::Done);
    EXPECT_EQ(FilesIn(archive), QStringList{QStringLiteral("History-2024-06-01.csv")});
    EXPECT_EQ(RowCount(TableNames::History), 0);
    ASSERT_FALSE(services.progressCaptions.isEmpty());
    EXPECT_EQ(services.progressCaptions.last(), QStringLiteral("Deleting Old History Records"));
    EXPECT_TRUE(services.progressTexts.contains(QStringLiteral("Deleting old History record 3")))
        << services.progressTexts.join(QLatin1Char('|')).toStdString();
}

// The checked steps run in their order; a failed or cancelled statistics
// purge or archive stops the rest. The run tells how it ended: complete,
// finished with a step not done in full (an archive or repair error, told
// already), or stopped.
TEST_F(BackUpTest, MaintenanceRunsTheCheckedStepsInOrderAndStopsAfterACancel)
{
    // The log of calls, in order. The fakes hold it and the three outcome variables by reference,
    // so the loop below can change the results without building the fakes again.
    QStringList steps;
    MaintenanceSteps fake;
    fake.DeleteBackupFiles = [&steps](const QString &) { steps << QStringLiteral("files"); };
    bool statisticsGoOn = true;
    MaintenanceStep archiveEnd = MaintenanceStep::Done;
    bool repairComplete = true;
    fake.DeleteOldStatistics = [&](int months) {
        steps << QStringLiteral("statistics %1").arg(months);
        return statisticsGoOn;
    };
    fake.ArchiveOldHistory = [&](int months) {
        steps << QStringLiteral("archive %1").arg(months);
        return archiveEnd;
    };
    fake.RepairAndOptimizeTables = [&](bool repair, bool optimize) {
        steps << QStringLiteral("repair %1 optimize %2").arg(repair).arg(optimize);
        return repairComplete;
    };
    fake.OptimizeBayes = [&steps] { steps << QStringLiteral("bayes"); };

    // Only the two switches that are off by default are set here; repair, optimize and the Bayes
    // step are already on. The month counts differ, so a mix-up of the two would show in the log.
    OptimizeSettings all;
    all.Statistics = true;
    all.DBLogs = true;
    all.StatisticsMonths = 24;
    all.DBLogsMonths = 48;
    const QStringList everyStep{QStringLiteral("files"), QStringLiteral("statistics 24"), QStringLiteral("archive 48"),
                                QStringLiteral("repair 1 optimize 1"), QStringLiteral("bayes")};
    // Each row sets the three outcomes and names the steps that should have run. mid(0, 2) keeps
    // "files" and "statistics 24", and mid(0, 3) adds "archive 48". An incomplete archive or
    // repair does not cut the list short; it only changes the end result.
    const struct {
        const char *what;
        bool statistics;
        MaintenanceStep archive;
        bool repair;
        QStringList ran;
        MaintenanceEnd end;
    } rows[] = {
        {"all done", true, MaintenanceStep::Done, true, everyStep, MaintenanceEnd::Finished},
        {"statistics stopped", false, MaintenanceStep::Done, true, everyStep.mid(0, 2), MaintenanceEnd::Stopped},
        {"archive cancelled", true, MaintenanceStep::Stopped, true, everyStep.mid(0, 3), MaintenanceEnd::Stopped},
        {"archive error", true, MaintenanceStep::Incomplete, true, everyStep, MaintenanceEnd::Incomplete},
        {"repair error", true, MaintenanceStep::Done, false, everyStep, MaintenanceEnd::Incomplete},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        // Without this the log would still hold the steps of the row before.
        steps.clear();
        statisticsGoOn = row.statistics;
        archiveEnd = row.archive;
        repairComplete = row.repair;
        EXPECT_EQ(PerformMaintenance(all, dbFolder(), fake), row.end);
        EXPECT_EQ(steps, row.ran);
    }

    steps.clear();
    OptimizeSettings none;
    // Statistics and DBLogs are off by default, so nothing at all is chosen. The log must then
    // stay empty, which means that the back-up files are not deleted either.
    none.Optimize = none.Repair = none.OptimizeBayesDB = false;
    EXPECT_EQ(PerformMaintenance(none, dbFolder(), fake), MaintenanceEnd::Finished);
    EXPECT_TRUE(steps.isEmpty());

    EXPECT_EQ(MaintenanceEndText(MaintenanceEnd::Finished), QStringLiteral("Database maintenance is complete."));
    EXPECT_EQ(MaintenanceEndText(MaintenanceEnd::Stopped),
              QStringLiteral("Database maintenance was stopped before all of the chosen steps were done."));
}

TEST_F(BackUpTest, OptimizeSettingsDefaultsRoundTripAndBackUpFilesGo)
{
    const QString ini = dir.path() + QStringLiteral("/Settings.ini");
    // Nothing has written the file yet, so these values come from the defaults passed in.
    OptimizeSettings s = ReadOptimizeSettings(ini, OptimizeSettings());
    EXPECT_EQ(s.LastUpdate, QStringLiteral("Never"));
    EXPECT_TRUE(s.Optimize && s.Repair && s.OptimizeBayesDB);
    EXPECT_FALSE(s.Statistics || s.DBLogs);
    EXPECT_EQ(s.StatisticsMonths, 36);
    EXPECT_EQ(s.DBLogsMonths, 36);

    // Holds the time still, so the moment stored on writing and the one formatted in the check at
    // the end are the same.
    FixedClock clock(2024, 3, 5, 14, 7, 9);
    // All three changed values differ from the defaults, so reading them back proves that they
    // came from the file.
    s.Repair = false;
    s.DBLogs = true;
    s.DBLogsMonths = 13;
    WriteOptimizeSettings(ini, s, Now());
    const QString text = FileText(ini);
    EXPECT_TRUE(text.contains(QStringLiteral("[Optimize_Settings]")));
    EXPECT_TRUE(text.contains(QStringLiteral("Repair=False")));
    EXPECT_TRUE(text.contains(QStringLiteral("DBLogs=True")));
    const OptimizeSettings back = ReadOptimizeSettings(ini, OptimizeSettings());
    EXPECT_FALSE(back.Repair);
    EXPECT_TRUE(back.DBLogs);
    EXPECT_EQ(back.DBLogsMonths, 13);
    EXPECT_EQ(back.LastUpdate, DateTimeToStr(Now()));

    QDir().mkpath(dir.path() + QStringLiteral("/bk"));
    // A file goes only if both its prefix and its extension match: vdr_data.db has the prefix
    // alone and other.DBK the extension alone, so these two stay.
    for (const char *name : {"vdr_Inbox.DBK", "vdr_history.ibk", "vdr_data.db", "other.DBK"})
        WriteTextFile(dir.path() + QStringLiteral("/bk/") + QString::fromLatin1(name), QStringLiteral("x"));
    DeleteDatabaseBackupFiles(dir.path() + QStringLiteral("/bk/"));
    // The extra parentheses keep the macro from splitting the list at its comma.
    EXPECT_EQ(FilesIn(dir.path() + QStringLiteral("/bk/")),
              (QStringList{QStringLiteral("other.DBK"), QStringLiteral("vdr_data.db")}));
}
