#include "FailingFileLayer.h"
#include "TestUtil.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <functional>

namespace {

QByteArray ReadBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A settings file as people and older versions leave them: comments, blank
// lines, a duplicate key, quoted values, junk, odd spacing, LF line ends.
const char kSample[] =
    "; written by hand\n"
    "[General]\n"
    "Name = Alice\n"
    "name=Bob\n"
    "Quoted=\"  spaced  \"\n"
    "Single='x'\n"
    "Half=\"open\n"
    "Empty=\n"
    "Url=http://host/?a=b&c=d\n"
    "this line means nothing\n"
    ";Commented=1\n"
    "\n"
    "[ Other ]\n"
    "  Key  =  1  \n"
    "Hex=$10\n"
    "Bool=yes\n";

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name = QStringLiteral("Settings.ini")) const { return dir.filePath(name); }
};

TEST_F(IniFileTest, ReadsWithWindowsRules)
{
    IniFile ini;
    ini.SetText(QString::fromUtf8(kSample));
    struct Case { const char *section, *key, *expected; };
    const Case cases[] = {
        {"General", "Name", "Alice"},          // first duplicate wins
        {"GENERAL", "NAME", "Alice"},          // sections and keys without case
        {"general", "Quoted", "  spaced  "},   // surrounding quotes stripped, inside kept
        {"General", "Single", "x"},
        {"General", "Half", "\"open"},         // a lone quote stays
        {"General", "Url", "http://host/?a=b&c=d"},
        {"Other", "key", "1"},                 // blanks around keys and values ignored
        {"other", "Hex", "$10"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ini.ReadString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("?")),
                  QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;

    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("Empty"), QStringLiteral("def")), QString());
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("General"), QStringLiteral("Empty")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("General"), QStringLiteral("Missing"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Nowhere"), QStringLiteral("Name"), QStringLiteral("def")),
              QStringLiteral("def"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("General"), QStringLiteral(";Commented")));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("General"), QStringLiteral("Commented")));

    EXPECT_EQ(ini.ReadSections(), (QStringList{"General", "Other"}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("general")),
              (QStringList{"Name", "Quoted", "Single", "Half", "Empty", "Url"}));
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("Other")), (QStringList{"Key=  1  ", "Hex=$10", "Bool=yes"}));
    EXPECT_TRUE(ini.SectionExists(QStringLiteral("OTHER")));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Third")));
}

TEST_F(IniFileTest, TypedValues)
{
    IniFile ini;
    ini.SetText(QString::fromUtf8(kSample));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Other"), QStringLiteral("Key"), 0), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Other"), QStringLiteral("Hex"), 0), 16);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("General"), QStringLiteral("Name"), 7), 7);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("General"), QStringLiteral("Missing"), -3), -3);
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Other"), QStringLiteral("Key"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("Other"), QStringLiteral("Bool"), false)) << "not a number: default";
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("Other"), QStringLiteral("Bool"), true));

    ini.WriteBool(QStringLiteral("T"), QStringLiteral("On"), true);
    ini.WriteBool(QStringLiteral("T"), QStringLiteral("Off"), false);
    ini.WriteInteger(QStringLiteral("T"), QStringLiteral("Int"), -42);
    ini.WriteFloat(QStringLiteral("T"), QStringLiteral("Float"), 2.5);
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("T")), (QStringList{"On=1", "Off=0", "Int=-42", "Float=2.5"}));
    EXPECT_TRUE(ini.ReadBool(QStringLiteral("T"), QStringLiteral("On"), false));
    EXPECT_FALSE(ini.ReadBool(QStringLiteral("T"), QStringLiteral("Off"), true));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("T"), QStringLiteral("Int"), 0), -42);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("T"), QStringLiteral("Float"), 0), 2.5);
    EXPECT_DOUBLE_EQ(ini.ReadFloat(QStringLiteral("General"), QStringLiteral("Name"), 9.5), 9.5);
}

TEST_F(IniFileTest, WritingKeepsOrderAndPlacesNewKeysInTheirSection)
{
    IniFile ini;
    ini.SetText(QStringLiteral("[A]\r\nc=1\r\n\r\n[B]\r\nx=1\r\n"));
    ini.WriteString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("2"));
    ini.WriteString(QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("3"));   // existing key, other case
    ini.WriteString(QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("A")), (QStringList{"c", "b"}));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"A", "B", "New"}));
    // The new key goes after the section's last key, before its blank line.
    EXPECT_EQ(ini.Text(), QStringLiteral("[A]\r\nc=3\r\nb=2\r\n\r\n[B]\r\nx=1\r\n[New]\r\nk=v\r\n"));

    ini.DeleteKey(QStringLiteral("a"), QStringLiteral("C"));
    ini.EraseSection(QStringLiteral("b"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"A", "New"}));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("A")), (QStringList{"b"}));
    ini.Clear();
    EXPECT_TRUE(ini.ReadSections().isEmpty());
}

// Sections and keys are found through indexes: the rules of a small file
// (order, first duplicate wins, no case, a deleted key uncovering its later
// duplicate, sections merged) hold the same in a section of 20,000 keys.
TEST_F(IniFileTest, ALargeSectionKeepsTheRulesOfASmallOne)
{
    constexpr int Keys = 20000;
    QString text = QStringLiteral("[Big]\r\n");
    for (int i = 0; i < Keys; ++i)
        text += QStringLiteral("Key%1=v%1\r\n").arg(i);
    // Later duplicates in other case, and a second [big] that merges into the first.
    text += QStringLiteral("[Other]\r\nx=1\r\n[big]\r\n");
    for (int i = 0; i < Keys; i += 1000)
        text += QStringLiteral("KEY%1=late%1\r\n").arg(i);
    IniFile ini;
    ini.SetText(text);

    const QStringList keys = ini.ReadSection(QStringLiteral("BIG"));
    ASSERT_EQ(keys.size(), Keys);
    for (int i = 0; i < Keys; ++i) {
        ASSERT_EQ(keys.at(i), QStringLiteral("Key%1").arg(i));
        ASSERT_EQ(ini.ReadString(QStringLiteral("big"), QStringLiteral("key%1").arg(i), QString()), QStringLiteral("v%1").arg(i));
    }
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Big", "Other"}));

    // Deleting the first of a duplicate uncovers the later one, then nothing.
    ini.DeleteKey(QStringLiteral("Big"), QStringLiteral("key5000"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Big"), QStringLiteral("Key5000"), QString()), QStringLiteral("late5000"));
    ini.DeleteKey(QStringLiteral("Big"), QStringLiteral("key5000"));
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("Big"), QStringLiteral("Key5000")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Big"), QStringLiteral("Key5001"), QString()), QStringLiteral("v5001"));

    // Writing 20,000 new keys into a new section keeps them in order and findable.
    for (int i = 0; i < Keys; ++i)
        ini.WriteString(QStringLiteral("Fresh"), QStringLiteral("K%1").arg(i), QString::number(i));
    ini.WriteString(QStringLiteral("FRESH"), QStringLiteral("k7"), QStringLiteral("seven"));
    EXPECT_EQ(ini.ReadSection(QStringLiteral("Fresh")).size(), Keys);
    EXPECT_EQ(ini.ReadString(QStringLiteral("fresh"), QStringLiteral("K7"), QString()), QStringLiteral("seven"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("fresh"), QStringLiteral("K19999"), QString()), QStringLiteral("19999"));

    // Erasing a section leaves the others findable.
    ini.EraseSection(QStringLiteral("big"));
    EXPECT_EQ(ini.ReadSections(), (QStringList{"Other", "Fresh"}));
    EXPECT_EQ(ini.ReadString(QStringLiteral("OTHER"), QStringLiteral("X"), QString()), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Fresh"), QStringLiteral("K3"), QString()), QStringLiteral("3"));

    // What is saved reads back the same.
    IniFile again;
    again.SetText(ini.Text());
    EXPECT_EQ(again.ReadSection(QStringLiteral("Fresh")), ini.ReadSection(QStringLiteral("Fresh")));
}

TEST_F(IniFileTest, SaveWritesCrLfAndKeepsWhatItDoesNotUnderstand)
{
    WriteTestFile(path(), kSample);
    IniFile ini(path());
    EXPECT_FALSE(ini.Modified());
    ini.WriteString(QStringLiteral("General"), QStringLiteral("Added"), QStringLiteral("new"));
    EXPECT_TRUE(ini.Modified());
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_FALSE(ini.Modified());

    const QByteArray bytes = ReadBytes(path());
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n")) << "every line ends in CR LF";
    const QString text = QString::fromUtf8(bytes);
    for (const char *kept : {"; written by hand\r\n", "name=Bob\r\n", "this line means nothing\r\n",
                             ";Commented=1\r\n", "Quoted=\"  spaced  \"\r\n", "Added=new\r\n", "Bool=yes\r\n"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(kept))) << kept;

    IniFile again(path());
    EXPECT_EQ(again.ReadString(QStringLiteral("General"), QStringLiteral("Name"), QString()), QStringLiteral("Alice"));
    EXPECT_EQ(again.ReadString(QStringLiteral("General"), QStringLiteral("Added"), QString()), QStringLiteral("new"));
    EXPECT_EQ(again.ReadString(QStringLiteral("General"), QStringLiteral("Quoted"), QString()),
              QStringLiteral("  spaced  "));
    EXPECT_EQ(again.Text(), ini.Text());
}

TEST_F(IniFileTest, ReadsWindows1252AndWritesUtf8)
{
    WriteTestFile(path(), "[Contact]\r\nName=Jos\xe9 \x80\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Contact"), QStringLiteral("Name"), QString()),
              QStringLiteral("Jos\u00e9 \u20ac"));
    ASSERT_TRUE(ini.UpdateFile());
    EXPECT_EQ(ReadBytes(path()), QByteArray("[Contact]\r\nName=Jos\xc3\xa9 \xe2\x82\xac\r\n"));
}

TEST_F(IniFileTest, MissingAndUnwritableFiles)
{
    IniFile missing(path(QStringLiteral("none.ini")));
    EXPECT_TRUE(missing.ReadSections().isEmpty());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("none.ini")))) << "reading creates nothing";

    IniFile nowhere(dir.filePath(QStringLiteral("no/such/dir/x.ini")));
    nowhere.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
    EXPECT_FALSE(nowhere.UpdateFile());
    EXPECT_TRUE(nowhere.Modified()) << "a failed save leaves the changes pending";

    IniFile unnamed;
    unnamed.WriteString(QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("V"));
    EXPECT_FALSE(unnamed.UpdateFile());
}

// The save is atomic: a write that fails part way (a full disk, a lost
// share) leaves the old file whole, with no temporary file left beside it,
// and the next save that can write replaces it.
TEST_F(IniFileTest, AFailedSaveKeepsTheOldFile)
{
    const QString file = path();
    WriteTestFile(file, "[A]\r\nk=old\r\n");
    IniFile ini(file);
    ini.WriteString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("new"));
    ini.WriteString(QStringLiteral("B"), QStringLiteral("long"), QString(500, QLatin1Char('x')));
    for (const qint64 failAfter : {qint64(0), qint64(1), qint64(12), qint64(200)}) {
        SCOPED_TRACE(failAfter);
        FailingFileLayer layer;
        layer.FailAfterBytes = failAfter;
        EXPECT_FALSE(ini.UpdateFile());
        EXPECT_EQ(layer.FailedWrites, 1);
        EXPECT_TRUE(ini.Modified());
        EXPECT_EQ(ReadBytes(file), QByteArray("[A]\r\nk=old\r\n"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Settings.ini")});
    }
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(IniFile(file).ReadString(QStringLiteral("a"), QStringLiteral("K"), QString()), QStringLiteral("new"));
}

TEST_F(IniFileTest, MalformedAndBinaryFilesLoadWhatTheyCan)
{
    static const char raw[] = "\x00\x01\xff[Broken\n[]\n=no key\n[Good]\nk=v\n\x00junk=\xfe\n[Good2]\nz=1";
    WriteTestFile(path(), QByteArray(raw, sizeof(raw) - 1));
    IniFile ini(path());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Good"), QStringLiteral("k"), QString()), QStringLiteral("v"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Good2"), QStringLiteral("z"), QString()), QStringLiteral("1"));
    EXPECT_TRUE(ini.UpdateFile());

    // Random bytes: whatever loads also saves and loads again the same.
    QRandomGenerator rng(20240305);
    for (int round = 0; round < 20; ++round) {
        QByteArray junk(4096, '\0');
        for (char &c : junk) {
            const quint32 r = rng.bounded(20);
            c = r == 0 ? '\n' : r == 1 ? '[' : r == 2 ? ']' : r == 3 ? '=' : r == 4 ? '\r' : char(rng.bounded(256));
        }
        WriteTestFile(path(), junk);
        IniFile a(path());
        ASSERT_TRUE(a.UpdateFile());
        IniFile b(path());
        EXPECT_EQ(b.ReadSections(), a.ReadSections()) << round;
        for (const QString &s : a.ReadSections())
            EXPECT_EQ(b.ReadSectionValues(s), a.ReadSectionValues(s)) << round;
    }
}

// A raw line break in a value must never add a key or a section to the file.
TEST(IniFileLineBreaks, RawLineBreakCannotInjectKeysOrSections)
{
    IniFile ini;
    ini.WriteString(QStringLiteral("Main"), QStringLiteral("Note"), QStringLiteral("x\r\n[Other]\r\nEvil=1"));
    IniFile back;
    back.SetText(ini.Text());
    EXPECT_EQ(back.ReadSections(), QStringList{QStringLiteral("Main")});
    EXPECT_EQ(back.ReadSection(QStringLiteral("Main")), QStringList{QStringLiteral("Note")});
    EXPECT_FALSE(back.ReadString(QStringLiteral("Main"), QStringLiteral("Note"), QString()).contains(QLatin1Char('\n')));
}

// Lines end in CR LF or LF, in one file mixed too; a file of CR-ended lines
// reads by them. A CR inside a line, as a line tool leaves it when it appends
// to a line of a CR LF file, is no line end: the line reads as it was meant.
TEST(IniFileLineBreaks, LinesEndInLfCrLfOrCrAndAStrayCrIsNoLineEnd)
{
    const struct {
        const char *text;
        QStringList names;   // the values of [G] Name, Next, Last
    } cases[] = {
        {"[G]\r\nName=Ann\r\nNext=Bob\r\nLast=Cy\r\n", {"Ann", "Bob", "Cy"}},
        {"[G]\nName=Ann\nNext=Bob\nLast=Cy", {"Ann", "Bob", "Cy"}},
        {"[G]\r\nName=Ann\nNext=Bob\r\nLast=Cy\n", {"Ann", "Bob", "Cy"}},
        {"[G]\rName=Ann\rNext=Bob\rLast=Cy\r", {"Ann", "Bob", "Cy"}},
        // Appended to the first, a middle and the last line of the section.
        {"[G]\r\nName=Ann\r W5\r\nNext=Bob\r\nLast=Cy\r\n", {"Ann W5", "Bob", "Cy"}},
        {"[G]\r\nName=Ann\r\nNext=Bob\r_W5\r\nLast=Cy\r\n", {"Ann", "Bob_W5", "Cy"}},
        {"[G]\r\nName=Ann\r\nNext=Bob\r\nLast=Cy\r W5\n", {"Ann", "Bob", "Cy W5"}},
        // Text after a stray CR is never a key or a section of its own.
        {"[G]\r\nName=Ann\r[H]\r\nNext=Bob\r\nLast=Cy\rNext=Dan\r\n", {"Ann[H]", "Bob", "CyNext=Dan"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QByteArray(c.text).toPercentEncoding().toStdString());
        IniFile ini;
        ini.SetText(QString::fromLatin1(c.text));
        EXPECT_EQ(ini.ReadSections(), QStringList{QStringLiteral("G")});
        QStringList names;
        for (const char *key : {"Name", "Next", "Last"})
            names << ini.ReadString(QStringLiteral("G"), QString::fromLatin1(key), QStringLiteral("?"));
        EXPECT_EQ(names, c.names);
    }
}

// A file that has not changed since it was last read is not parsed again;
// whatever changes it afterwards, in place or by replacing it, is read, and
// changes made to one loaded copy reach no other until saved.
TEST_F(IniFileTest, RereadingSeesEveryChangeToTheFile)
{
    struct Case {
        const char *name;
        std::function<void(const QString &, const QDateTime &)> change;
        QString expected;
    };
    auto setTime = [](const QString &file, const QDateTime &when) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    const std::vector<Case> cases = {
        {"rewritten in place, same size, time put back",
         [&](const QString &file, const QDateTime &old) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const QByteArray bytes = f.readAll().replace("V=1", "V=2");
             f.seek(0);
             f.write(bytes);
             f.close();
             setTime(file, old);
         },
         QStringLiteral("2")},
        {"replaced by a file of the same size and time",
         [&](const QString &file, const QDateTime &old) {
             const QString other = file + QStringLiteral(".new");
             WriteTestFile(other, "[S]\r\nV=3\r\n");
             setTime(other, old);
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(file).constData()), 0);
         },
         QStringLiteral("3")},
        {"grown", [&](const QString &file, const QDateTime &) { WriteTestFile(file, "[S]\r\nV=14\r\n"); }, QStringLiteral("14")},
        {"removed", [&](const QString &file, const QDateTime &) { ASSERT_TRUE(QFile::remove(file)); }, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".ini"));
        WriteTestFile(file, "[S]\r\nV=1\r\n");
        const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
        setTime(file, old);
        // Long enough for the file to count as settled on a local file system.
        QThread::msleep(250);
        IniFile first(file);
        ASSERT_EQ(first.ReadString(QStringLiteral("S"), QStringLiteral("V"), QString()), QStringLiteral("1"));
        first.WriteString(QStringLiteral("S"), QStringLiteral("V"), QStringLiteral("unsaved"));
        first.WriteString(QStringLiteral("T"), QStringLiteral("W"), QStringLiteral("unsaved"));
        IniFile second(file);
        EXPECT_EQ(second.ReadString(QStringLiteral("S"), QStringLiteral("V"), QString()), QStringLiteral("1"));
        EXPECT_FALSE(second.SectionExists(QStringLiteral("T"))) << "another copy's unsaved change";

        c.change(file, old);
        IniFile third(file);
        EXPECT_EQ(third.ReadString(QStringLiteral("S"), QStringLiteral("V"), QString()), c.expected);
        ASSERT_TRUE(second.Load());
        EXPECT_EQ(second.ReadString(QStringLiteral("S"), QStringLiteral("V"), QString()), c.expected);
    }
}

// A save that would write the bytes the file holds already leaves the file
// untouched (no new file renamed into place, its time kept); any difference,
// line ends included, is written.
TEST_F(IniFileTest, SavingWhatTheFileHoldsLeavesItAlone)
{
    struct Case {
        const char *name;
        QByteArray before;
        std::function<void(IniFile &, const QString &)> edit;
        bool written;
        QByteArray after;
    };
    const std::vector<Case> cases = {
        {"nothing changed", "[S]\r\nV=1\r\n", [](IniFile &, const QString &) {}, false, "[S]\r\nV=1\r\n"},
        {"the same value written", "[S]\r\nV=1\r\n",
         [](IniFile &ini, const QString &) { ini.WriteString(QStringLiteral("S"), QStringLiteral("V"), QStringLiteral("1")); }, false,
         "[S]\r\nV=1\r\n"},
        {"a value changed", "[S]\r\nV=1\r\n",
         [](IniFile &ini, const QString &) { ini.WriteString(QStringLiteral("S"), QStringLiteral("V"), QStringLiteral("2")); }, true,
         "[S]\r\nV=2\r\n"},
        {"LF line ends", "[S]\nV=1\n", [](IniFile &, const QString &) {}, true, "[S]\r\nV=1\r\n"},
        {"the file removed meanwhile", "[S]\r\nV=1\r\n", [](IniFile &, const QString &file) { QFile::remove(file); }, true,
         "[S]\r\nV=1\r\n"},
        {"the file changed meanwhile", "[S]\r\nV=1\r\n", [](IniFile &, const QString &file) { WriteTestFile(file, "[S]\r\nV=9\r\n"); },
         true, "[S]\r\nV=1\r\n"},
    };
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('_')) + QStringLiteral(".ini"));
        WriteTestFile(file, c.before);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
        IniFile ini(file);
        c.edit(ini, file);
        EXPECT_TRUE(ini.UpdateFile());
        EXPECT_FALSE(ini.Modified());
        EXPECT_EQ(ReadBytes(file), c.after);
        if (c.written)
            EXPECT_NE(QFileInfo(file).lastModified(), old);
        else
            EXPECT_EQ(QFileInfo(file).lastModified(), old);
    }
}

} // namespace
