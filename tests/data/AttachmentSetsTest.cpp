/*
 * Checks how lists of files become numbered attachment sets: rows in the Attachments table and,
 * when copying is asked for, copies in the attachment folder. The tests call the store, read,
 * update, delete and naming functions and then look at the rows and at the files on disk
 * separately, since the two must agree after success and after failure alike. A set's number comes
 * back through a reference parameter and is the key for the later calls; an update replaces it.
 * The files stored come from a user folder of the test's own, so the user's originals can be told
 * from the program's copies.
 */
#include "MessagesTestUtil.h"
#include "shared/FileRoutines.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// Adds to the database fixture a direct view of the stored rows, read with plain SQL, so that the
// reading functions under test are not used to judge the storing ones.
class AttachmentSetsTest : public MessageDbTest {
protected:
    // One Attachments row. rowsOf fills it by position from its SELECT, so a column added to one
    // must be added to the other at the same place.
    struct Row {
        int setIndex;
        QString original, saved, cid;
        bool embedded;
        int size;
    };
    // Rows come back by ascending key, so position i is the i-th file of the stored list; the
    // tests rely on that when they compare a[0], b[1] and so on. An unknown or deleted set gives
    // an empty vector.
    QVector<Row> rowsOf(int setIndex)
    {
        QVector<Row> rows;
        const SqlResult r = dm->DBVdr().Select(
            QStringLiteral("SELECT AttachmentSetIndex, OriginalFilename, SavedFilename, CIDName, Embedded, Size "
                           "FROM Attachments WHERE AttachmentSetIndex=? ORDER BY \"Index\""),
            {setIndex});
        for (int i = 0; i < r.rowCount(); ++i)
            rows.push_back({r.value(i, 0).toInt(), r.value(i, 1).toString(), r.value(i, 2).toString(),
                            r.value(i, 3).toString(), r.value(i, 4).toBool(), r.value(i, 5).toInt()});
        return rows;
    }

    // The user's a.txt and b.txt stored as one set, and the set's copies as read back.
    struct StoredPair {
        // Path of the user's own a.txt, not of its copy, for checks that the original survived.
        QString a;
        int set = 0, n = 0;
        qint64 total = 0;
        QStringList saved;
    };
    // Stores with copying on, so a second call finds the first pair's names taken and gets
    // numbered copies such as "a [2].txt". Neither file is embedded, so no list for embedded ones
    // is needed when reading back.
    StoredPair storeAAndB(const QByteArray &aBytes, const QByteArray &bBytes)
    {
        StoredPair stored;
        stored.a = userFile(QStringLiteral("a.txt"), aBytes);
        const QString b = userFile(QStringLiteral("b.txt"), bBytes);
        StoreAttachmentSet({stored.a, b}, stored.set, stored.total, stored.n, true);
        ReadAttachmentSet(stored.set, stored.saved, nullptr);
        return stored;
    }
};

TEST_F(AttachmentSetsTest, AnEmptyListStoresNothing)
{
    // A stored set would not give -5, so the zeros afterwards prove that all three outputs are
    // written even for an empty list.
    int set = -5, n = -5;
    qint64 size = -5;
    StoreAttachmentSet({}, set, size, n, true);
    EXPECT_EQ(set, 0);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(count(QStringLiteral("Attachments")), 0);
    // Without anything to copy, not even the folder may be created.
    EXPECT_FALSE(QFileInfo::exists(attachFolder()));
}

TEST_F(AttachmentSetsTest, DuplicateNamesEmbeddedImagesAndSizes)
{
    // The sizes 100, 30 and 7 add up to 137, which shows that the embedded image counts towards
    // the total although it is left out of n.
    const QString doc = userFile(QStringLiteral("report.pdf"), QByteArray(100, 'r'));
    const QString sheet = userFile(QStringLiteral("data"), QByteArray(30, 's'));
    const QString image = userFile(QStringLiteral("logo.png"), QByteArray(7, 'i'));
    const QStringList files{doc, sheet, MakeCidReference(image, true, QStringLiteral("<logo@1>"))};

    int first = 0, n = 0;
    qint64 total = 0;
    StoreAttachmentSet(files, first, total, n, true);
    EXPECT_EQ(n, 2) << "embedded images are not counted";
    EXPECT_EQ(total, 137);
    int second = 0;
    // The same list again: the first set's copies hold the names, so each file of this set needs a
    // new one.
    StoreAttachmentSet(files, second, total, n, true);
    EXPECT_NE(first, second);

    // The set's number is the Index its first row received.
    const QVector<Row> a = rowsOf(first), b = rowsOf(second);
    ASSERT_EQ(a.size(), 3);
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(dm->DBVdr().SelectValue(QStringLiteral("SELECT MIN(\"Index\") FROM Attachments WHERE AttachmentSetIndex=?"),
                                      {second}).toInt(),
              second);
    EXPECT_EQ(a[0].saved, attachFolder() + QStringLiteral("report.pdf"));
    // The number goes before the extension, or to the end where there is none, as in "data [2]".
    // An embedded image is numbered without space or brackets, "logo2.png".
    EXPECT_EQ(b[0].saved, attachFolder() + QStringLiteral("report [2].pdf"));
    EXPECT_EQ(b[1].saved, attachFolder() + QStringLiteral("data [2]"));
    EXPECT_EQ(b[2].saved, attachFolder() + QStringLiteral("logo2.png"));
    EXPECT_EQ(b[0].original, QStringLiteral("report.pdf"));
    EXPECT_EQ(b[2].original, QStringLiteral("logo.png"));
    EXPECT_TRUE(b[2].embedded);
    // The angle brackets given with the id are not stored.
    EXPECT_EQ(b[2].cid, QStringLiteral("logo@1"));
    EXPECT_EQ(b[0].cid, QString());
    EXPECT_EQ(b[1].size, 30);
    // Three rows in each of two sets, and each row has a copy of its own.
    EXPECT_EQ(filesIn(attachFolder()).size(), 6);

    // The listings.
    QStringList plain, embedded, entries;
    // Embedded files go to their own list; the plain list leaves them out.
    ReadAttachmentSet(second, plain, &embedded);
    EXPECT_EQ(plain, QStringList({b[0].saved, b[1].saved}));
    EXPECT_EQ(embedded, QStringList({b[2].saved}));
    // Here the embedded image comes as a reference with path and id, so that the list can be
    // stored again without losing either.
    GetAttachmentSetEntries(second, entries);
    EXPECT_EQ(entries, QStringList({b[0].saved, b[1].saved, MakeCidReference(b[2].saved, true, QStringLiteral("logo@1"))}));
    // With no list for embedded files and both flags off they are dropped, which leaves what the
    // plain listing gave.
    ReadAttachmentSetEx(second, entries, nullptr, false, false);
    EXPECT_EQ(entries, plain);
    // Both lists still hold results from above, so for set 0 they must be emptied and not merely
    // left alone.
    ReadAttachmentSet(0, entries, &embedded);
    EXPECT_TRUE(entries.isEmpty());
    EXPECT_TRUE(embedded.isEmpty());
}

TEST_F(AttachmentSetsTest, ContentIdsSurviveTheReference)
{
    const QString image = userFile(QStringLiteral("logo.png"), QByteArray(7, 'i'));
    // Each id as it is given, with the text the row must hold. The "%2F" case shows that ids are
    // stored literally: "a%2Fb@4" must not turn into "a/b@4".
    const struct {
        QString given;
        QString stored;
        bool plain;   // the reference is the usual one
    } cases[] = {
        {QStringLiteral("logo@1"), QStringLiteral("logo@1"), true},
        {QStringLiteral("<logo@2>"), QStringLiteral("logo@2"), true},
        {QStringLiteral("a/b@3"), QStringLiteral("a/b@3"), true},
        {QStringLiteral("a%2Fb@4"), QStringLiteral("a%2Fb@4"), true},
        // Ids that would run into the separator before the path.
        {QStringLiteral("a///b@5"), QStringLiteral("a///b@5"), false},
        {QStringLiteral("<end/>"), QStringLiteral("end/"), false},
        {QStringLiteral("50%///x"), QStringLiteral("50%///x"), false},
    };
    for (const auto &c : cases) {
        const QString reference = MakeAttachmentReference(image, true, c.given);
        // For the other ids only the round trip is checked, not the form of the reference.
        if (c.plain) {
            EXPECT_EQ(reference, MakeCidReference(image, true, c.given)) << c.given.toStdString();
        }
        int set = 0, n = 0;
        qint64 total = 0;
        StoreAttachmentSet({reference}, set, total, n, true);
        const QVector<Row> rows = rowsOf(set);
        ASSERT_EQ(rows.size(), 1) << c.given.toStdString();
        EXPECT_EQ(rows[0].cid, c.stored);
        EXPECT_EQ(total, 7) << c.given.toStdString();

        QStringList entries;
        GetAttachmentSetEntries(set, entries);
        ASSERT_EQ(entries.size(), 1);
        QString path, id;
        bool embedded = false;
        // Closes the circle: the id went into a reference, from there into a row, and must come
        // out of a new reference unchanged, together with the path of the stored copy.
        ParseAttachmentReference(entries.first(), path, embedded, id);
        EXPECT_EQ(path, rows[0].saved) << c.given.toStdString();
        EXPECT_EQ(id, c.stored);
        EXPECT_TRUE(embedded);
    }
}

TEST_F(AttachmentSetsTest, RowsNameTheFilesAsWritten)
{
    // Half of a surrogate pair cannot be part of a file name: the file
    // system holds something else in its place, and the row must say what.
    const QString odd = userFile(QStringLiteral("half") + QChar(0xD83D) + QStringLiteral(".txt"), "xyz");
    // First with copying, then recorded where it lies. The name on disk may differ from the one
    // asked for, so the checks compare the row with the file and not with the text above.
    for (const bool copy : {true, false}) {
        int set = 0, n = 0;
        qint64 total = 0;
        StoreAttachmentSet({odd}, set, total, n, copy);
        const QVector<Row> rows = rowsOf(set);
        ASSERT_EQ(rows.size(), 1);
        EXPECT_TRUE(QFileInfo(rows[0].saved).isFile()) << copy;
        // Three bytes, "xyz"; a path that led nowhere would give -1, as for a missing file.
        EXPECT_EQ(rows[0].size, 3) << copy;
        EXPECT_EQ(rows[0].original, QFileInfo(rows[0].saved).fileName()) << copy;
        if (copy) {
            EXPECT_EQ(filesIn(attachFolder()), QStringList{rows[0].original});
        }
    }
}

TEST_F(AttachmentSetsTest, FilesRecordedWhereTheyLieAndMissingFiles)
{
    const QString doc = userFile(QStringLiteral("mine.txt"), "12345");
    const QString missing = dir.path() + QStringLiteral("/user/nothere.txt");
    int set = 0, n = 0;
    qint64 total = 0;
    // Without copying a missing file is no error: its row gets size -1, which also enters the
    // total, 5 + (-1) = 4, and n counts it.
    StoreAttachmentSet({doc, missing}, set, total, n, false);
    const QVector<Row> rows = rowsOf(set);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].saved, doc);
    EXPECT_EQ(rows[1].size, -1);
    EXPECT_EQ(total, 5 - 1);
    EXPECT_EQ(n, 2);

    // Deleting such a set never deletes the user's own file.
    DeleteAttachmentSet(set);
    EXPECT_TRUE(rowsOf(set).isEmpty());
    EXPECT_TRUE(QFileInfo::exists(doc));

    // Copying a missing file fails with the path, and leaves nothing behind.
    try {
        // doc stands before the missing file, so a copy made ahead of the failure would stay in
        // the folder if it were not taken back. set still holds the earlier number and must be
        // reset to 0.
        StoreAttachmentSet({doc, missing}, set, total, n, true);
        FAIL() << "no error";
    } catch (const EAttachmentStoreError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error copying attachment:\r\n\r\n") + missing);
    }
    EXPECT_EQ(set, 0);
    EXPECT_EQ(count(QStringLiteral("Attachments")), 0);
    EXPECT_TRUE(filesIn(attachFolder()).isEmpty());
}

TEST_F(AttachmentSetsTest, UpdatingASet)
{
    const StoredPair stored = storeAAndB("aaaa", "bb");
    const int set = stored.set;
    int n = stored.n;
    qint64 total = stored.total;
    const QStringList saved = stored.saved;

    // The same list: nothing copied, a new number, the same files.
    QStringList files = saved;
    // Goes in as the old number and comes out as the new one; set keeps the old one for the
    // checks.
    int updated = set;
    UpdateAttachmentSet(files, updated, total, n, true);
    EXPECT_NE(updated, set);
    EXPECT_TRUE(rowsOf(set).isEmpty());
    QStringList again;
    ReadAttachmentSet(updated, again, nullptr);
    EXPECT_EQ(again, saved);
    // 4 + 2 bytes, the sizes of the two copies kept.
    EXPECT_EQ(total, 6);
    EXPECT_EQ(filesIn(attachFolder()).size(), 2);

    // One file dropped, one new: the dropped copy goes, the new file is copied.
    const QString c = userFile(QStringLiteral("c.txt"), "c");
    // saved[0] already lies in the folder and stays as it is, while c lies outside and is copied.
    // The call rewrites the list, so that afterwards each entry is the path of the set's own file.
    files = QStringList{saved[0], c};
    int third = updated;
    UpdateAttachmentSet(files, third, total, n, true);
    EXPECT_EQ(files, QStringList({saved[0], attachFolder() + QStringLiteral("c.txt")}));
    EXPECT_EQ(filesIn(attachFolder()), QStringList({QStringLiteral("a.txt"), QStringLiteral("c.txt")}));
    EXPECT_TRUE(QFileInfo::exists(c));
    EXPECT_EQ(n, 2);
}

// A copy that had to take a number keeps the file's own name for the
// receiver, also through updates of its set (an Outbox message edited); a
// file no row names is sent under its own name.
TEST_F(AttachmentSetsTest, CopiesWithANumberAreSentUnderTheirOwnName)
{
    const StoredPair first = storeAAndB("a", "b");
    // Finds "a.txt" and "b.txt" taken by the first pair.
    const StoredPair second = storeAAndB("a2", "b2");
    ASSERT_EQ(second.saved.value(0), attachFolder() + QStringLiteral("a [2].txt"));
    EXPECT_EQ(AttachmentSentName(first.saved[0]), QStringLiteral("a.txt"));
    EXPECT_EQ(AttachmentSentName(second.saved[0]), QStringLiteral("a.txt"));
    EXPECT_EQ(AttachmentSentName(second.saved[1]), QStringLiteral("b.txt"));

    // Kept, dropped and newly added files: a new file whose copy takes a
    // number is named as the user's file was.
    const QString c = userFile(QStringLiteral("a.txt"), "third a");
    // second.saved[1] is left out, which drops it from the set. With "a.txt" and "a [2].txt"
    // taken, the copy of the added file becomes "a [3].txt".
    QStringList files{second.saved[0], c};
    int set = second.set;
    qint64 total = 0;
    int n = 0;
    UpdateAttachmentSet(files, set, total, n, true);
    ASSERT_EQ(files, (QStringList{second.saved[0], attachFolder() + QStringLiteral("a [3].txt")}));
    const QVector<Row> rows = rowsOf(set);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].original, QStringLiteral("a.txt"));
    EXPECT_EQ(rows[1].original, QStringLiteral("a.txt"));
    for (const QString &file : files)
        EXPECT_EQ(AttachmentSentName(file), QStringLiteral("a.txt")) << file.toStdString();
    // And again, with nothing changed.
    UpdateAttachmentSet(files, set, total, n, true);
    EXPECT_EQ(AttachmentSentName(files[1]), QStringLiteral("a.txt"));

    // No row has this path, so "[2]" is part of the name and must not be stripped as if it were a
    // copy's number.
    EXPECT_EQ(AttachmentSentName(userFile(QStringLiteral("loose [2].txt"), "x")), QStringLiteral("loose [2].txt"));
}

// Files of another set copied into a new one (a forward takes the
// original's): each keeps the name its set gives it, whatever its copy on
// disk is called; a file of the user's keeps its own name, numbered or not.
TEST_F(AttachmentSetsTest, FilesOfAnotherSetKeepTheirNamesInTheCopy)
{
    // Only there to take the plain names in the folder, so that the next pair needs numbers.
    storeAAndB("first a", "first b");
    const StoredPair second = storeAAndB("second a", "second b");
    ASSERT_EQ(second.saved.value(0), attachFolder() + QStringLiteral("a [2].txt"));
    int imageSet = 0, n = 0;
    qint64 total = 0;
    const QString image = userFile(QStringLiteral("logo.png"), "png");
    // The same picture twice, once embedded and once plain: both rows must later report
    // "logo.png", and only the first has an id.
    StoreAttachmentSet({MakeCidReference(image, true, QStringLiteral("logo1")), image}, imageSet, total, n, true);
    QStringList imageEntries;
    GetAttachmentSetEntries(imageSet, imageEntries);
    ASSERT_EQ(imageEntries.size(), 2);
    const QString loose = userFile(QStringLiteral("report [2].txt"), "loose");

    QStringList entries;
    GetAttachmentSetEntries(second.set, entries);
    // Five entries in all. Only the rows can tell "a [2].txt", which is sent as "a.txt", from the
    // user's "report [2].txt", which is sent unchanged; the two names look alike.
    entries << imageEntries << loose;
    int set = 0;
    StoreAttachmentSet(entries, set, total, n, true);
    const QVector<Row> rows = rowsOf(set);
    // The rows expected, in the order of entries. The contents show that the copies were taken
    // from the second pair and not from the first pair's "a.txt" and "b.txt".
    const struct {
        const char *name;
        const char *content;
        bool embedded;
    } expected[] = {{"a.txt", "second a", false},
                    {"b.txt", "second b", false},
                    {"logo.png", "png", true},
                    {"logo.png", "png", false},
                    {"report [2].txt", "loose", false}};
    ASSERT_EQ(rows.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].original, QString::fromLatin1(expected[i].name));
        EXPECT_EQ(rows[i].embedded, expected[i].embedded);
        EXPECT_EQ(AttachmentSentName(rows[i].saved), QString::fromLatin1(expected[i].name));
        QFile copy(rows[i].saved);
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), QByteArray(expected[i].content));
        EXPECT_TRUE(rows[i].saved.startsWith(attachFolder())) << rows[i].saved.toStdString();
    }
    // The copies are named after the files' own names, numbered as any copy.
    EXPECT_EQ(rows[0].saved, attachFolder() + QStringLiteral("a [3].txt"));
    // A file that already lies in the folder is copied again, not shared between sets: "b.txt" and
    // "b [2].txt" are taken, so this one gets 3.
    EXPECT_EQ(rows[1].saved, attachFolder() + QStringLiteral("b [3].txt"));
    EXPECT_EQ(rows[2].cid, QStringLiteral("logo1"));
}

TEST_F(AttachmentSetsTest, DeletingKeepsNamedFilesAndNothingOutsideTheFolder)
{
    const StoredPair stored = storeAAndB("a", "b");
    const int set = stored.set;
    const QStringList saved = stored.saved;

    // A keep list names a file in another case and as a reference.
    QString other = saved[1];
    other.replace(QStringLiteral("b.txt"), QStringLiteral("B.TXT"));
    const QStringList keep{MakeCidReference(other, true, QStringLiteral("x"))};
    // Both rows go, whatever the keep list says. The list only spares files on disk, so b.txt
    // stays and a.txt is deleted.
    DeleteAttachmentSet(set, &keep);
    EXPECT_TRUE(rowsOf(set).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(saved[0]));
    EXPECT_TRUE(QFileInfo::exists(saved[1]));

    // A row that points outside the folder through ".." leaves that file alone.
    dm->tblAttachments->Append();
    dm->tblAttachments->FieldByName(QStringLiteral("AttachmentSetIndex")).SetAsInteger(99);
    // The text starts with the attachment folder, so comparing beginnings alone would take the
    // file for one of the program's copies.
    dm->tblAttachments->FieldByName(QStringLiteral("SavedFilename")).SetAsString(attachFolder() + QStringLiteral("../../user/a.txt"));
    dm->tblAttachments->Post();
    DeleteAttachmentSet(99);
    EXPECT_TRUE(QFileInfo::exists(stored.a));
    EXPECT_EQ(count(QStringLiteral("Attachments")), 0);
}

TEST_F(AttachmentSetsTest, EmbeddedImagesResolveToFileUrls)
{
    const QString img1 = userFile(QStringLiteral("pic.png"), "one");
    const QString img10 = userFile(QStringLiteral("pic 10.png"), "ten");
    const QString doc = userFile(QStringLiteral("doc.txt"), "doc");
    int set = 0, n = 0;
    qint64 total = 0;
    // "img1" is the beginning of "img10", so a bare search for the first id would also hit the
    // second image.
    StoreAttachmentSet({doc, MakeCidReference(img1, true, QStringLiteral("img1")),
                        MakeCidReference(img10, true, QStringLiteral("img10"))},
                       set, total, n, true);
    // The scheme appears in capitals and in small letters. The set has no image "other", so that
    // reference must come through unchanged.
    const QString html = QStringLiteral("<IMG src=\"CID:img1\"><IMG src=\"cid:img10\"><IMG src=\"cid:other\">");

    // Receives the folder made for the images. Owned is what later allows
    // RemoveTempAttachmentFolder to delete it.
    TempAttachmentFolder temp;
    const QString out = ResolveCIDImagesToFiles(html, set, temp);
    ASSERT_FALSE(temp.Folder.isEmpty());
    EXPECT_TRUE(temp.Owned);
    const QString url1 = QUrl::fromLocalFile(temp.Folder + QStringLiteral("pic.png")).toString();
    const QString url10 = QUrl::fromLocalFile(temp.Folder + QStringLiteral("pic 10.png")).toString();
    EXPECT_TRUE(url1.startsWith(QStringLiteral("file:///")));
    // arg with two texts fills both places in one pass, so a percent sign in the first URL cannot
    // be taken for a place marker.
    EXPECT_EQ(out, QStringLiteral("<IMG src=\"%1\"><IMG src=\"%2\"><IMG src=\"cid:other\">").arg(url1, url10));
    EXPECT_TRUE(QFileInfo::exists(temp.Folder + QStringLiteral("pic 10.png")));
    EXPECT_FALSE(QFileInfo::exists(temp.Folder + QStringLiteral("doc.txt")));

    // No set: the text as it was, and no folder.
    TempAttachmentFolder none;
    EXPECT_EQ(ResolveCIDImagesToFiles(html, 0, none), html);
    EXPECT_TRUE(none.Folder.isEmpty());

    // Kept here because the removal clears temp.Folder.
    const QString folder = temp.Folder;
    RemoveTempAttachmentFolder(temp);
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(temp.Folder.isEmpty());
    EXPECT_TRUE(temp.Owned);

    // A borrowed folder is never emptied.
    TempAttachmentFolder borrowed{dir.path() + QStringLiteral("/user/"), false};
    RemoveTempAttachmentFolder(borrowed);
    EXPECT_TRUE(QFileInfo::exists(img1));
}

TEST_F(AttachmentSetsTest, TheSetNumberIsTheKeyItsFirstRowReallyReceived)
{
    // Another copy of the program stores a row at the moment this one does:
    // a number predicted from the last key would be that row's.
    bool inserted = false;
    // The foreign row takes the next key and this set's first row a later one. The flag limits
    // this to the first of the two posts.
    dm->tblAttachments->BeforePost = [&](Table &) {
        if (inserted)
            return;
        inserted = true;
        dm->DBVdr().ExecSql(QStringLiteral(
            "INSERT INTO Attachments (AttachmentSetIndex, SavedFilename) VALUES (0, '/elsewhere/x.txt')"));
    };
    const QString a = userFile(QStringLiteral("a.txt"), "a");
    const QString b = userFile(QStringLiteral("b.txt"), "b");
    int set = 0, n = 0;
    qint64 total = 0;
    // Copying is off, so the paths read back are the user's own and can be compared with a and b
    // directly.
    StoreAttachmentSet({a, b}, set, total, n, false);
    dm->tblAttachments->BeforePost = nullptr;

    QStringList files;
    ReadAttachmentSet(set, files, nullptr);
    EXPECT_EQ(files, QStringList({a, b}));
    EXPECT_EQ(dm->DBVdr().SelectValue(QStringLiteral("SELECT MIN(\"Index\") FROM Attachments WHERE AttachmentSetIndex=?"),
                                      {set}).toInt(),
              set);
    EXPECT_EQ(count(QStringLiteral("Attachments"), QStringLiteral("\"Index\"=? AND SavedFilename='/elsewhere/x.txt'"),
                    {set}),
              0);
}

TEST_F(AttachmentSetsTest, CopiesAreWholeNeverReplaceAFileAndRefuseFolders)
{
    // Gives a marker text for a file that cannot be opened, since empty bytes would look like a
    // correct copy of the empty file.
    auto contentOf = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    };
    // Larger than one piece of the copy, and empty.
    QByteArray big(600 * 1024, Qt::Uninitialized);
    // The first term repeats every 256 bytes and the second rises by one every 4096, so lost or
    // swapped blocks show: byte 0 is 0 and byte 4096 is 28672 + 1, which as a char is 1. The 150
    // blocks all start with different values.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 4096);
    const QString large = userFile(QStringLiteral("large.bin"), big);
    const QString empty = userFile(QStringLiteral("empty.txt"), QByteArray());
    // A file of that name lies in the folder already, put there by hand.
    QDir().mkpath(attachFolder());
    {
        // The inner block closes the file, so its bytes are on disk before the store runs.
        QFile f(attachFolder() + QStringLiteral("empty.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    int set = 0, n = 0;
    qint64 total = 0;
    StoreAttachmentSet({large, empty}, set, total, n, true);
    const QVector<Row> rows = rowsOf(set);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].saved, attachFolder() + QStringLiteral("large.bin"));
    EXPECT_EQ(rows[0].size, big.size());
    EXPECT_EQ(contentOf(rows[0].saved), big);
    EXPECT_EQ(rows[1].saved, attachFolder() + QStringLiteral("empty [2].txt"));
    EXPECT_EQ(rows[1].size, 0);
    EXPECT_TRUE(QFileInfo(rows[1].saved).isFile());
    EXPECT_EQ(contentOf(attachFolder() + QStringLiteral("empty.txt")), QByteArray("keep me"));
    EXPECT_EQ(total, big.size());

    // A folder is no file to copy: the set fails whole and leaves nothing behind.
    const QString folder = dir.path() + QStringLiteral("/user/notes.txt");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The first set is still stored, so the checks below compare with this state and not with an
    // empty folder.
    const QStringList before = filesIn(attachFolder());
    const int rowsBefore = count(QStringLiteral("Attachments"));
    try {
        // large comes first and can be copied; once the folder is refused, that copy has to go
        // again.
        StoreAttachmentSet({large, folder}, set, total, n, true);
        FAIL() << "no error";
    } catch (const EAttachmentStoreError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error copying attachment:\r\n\r\n") + folder);
    }
    EXPECT_EQ(set, 0);
    EXPECT_EQ(count(QStringLiteral("Attachments")), rowsBefore);
    EXPECT_EQ(filesIn(attachFolder()), before);
    EXPECT_FALSE(QFileInfo::exists(attachFolder() + QStringLiteral("notes.txt")));
}

} // namespace
