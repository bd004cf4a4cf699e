#include "TestUtil.h"
#include "platform/IniFile.h"
#include "platform/Text.h"
#include "shared/IniFileRoutines.h"
#include "shared/StringLists.h"
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <sys/resource.h>

namespace {
QString Q(const char *s) { return QString::fromUtf8(s); }

QString Repeat(const char *pattern, int length)
{
    QString s;
    const QString p = Q(pattern);
    while (s.size() < length)
        s += p;
    return s.left(length);
}

// Writes the INI to disk and loads it again, as the next run of the program would.
QString ThroughFile(IniFile &ini, const QString &section, const QString &name, const QTemporaryDir &dir)
{
    IniFile onDisk(dir.path() + Q("/t.ini"));
    onDisk.SetText(ini.Text());
    EXPECT_TRUE(onDisk.UpdateFile());
    IniFile again(dir.path() + Q("/t.ini"));
    return IniReadLongString(again, section, name);
}

// Writes Items as a list and Pairs as name=value items into a file, loads it
// again and reads both lists back; the file holds only their two sections.
void ListsThroughFile(const QStringList &items, const QStringList &pairs, QStringList &readItems,
                      QStringList &readPairs)
{
    QTemporaryDir dir;
    const QString path = dir.path() + Q("/list.ddt");
    {
        IniFile ini(path);
        IniWriteListToSection(&items, ini, Q("Items"), false, Q("Item"));
        IniWriteListToSection(&pairs, ini, Q("Pairs"), true, Q(""));
        EXPECT_TRUE(ini.UpdateFile());
    }
    IniFile ini(path);
    EXPECT_EQ(ini.ReadSections(), QStringList({Q("Items"), Q("Pairs")}));
    IniReadSectionToList(readItems, ini, Q("Items"), false);
    IniReadSectionToList(readPairs, ini, Q("Pairs"), true);
}
} // namespace

// ---- Long values ---------------------------------------------------------------

TEST(IniFileRoutinesLongValue, ChunkLayout)
{
    struct Case {
        int length;
        int chunks; // the end marker follows under the next key
    } cases[] = {{0, 0}, {1, 1}, {999, 1}, {1000, 1}, {1001, 2}, {2500, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        IniFile ini;
        const QString value = Repeat("0123456789", c.length);
        IniWriteLongString(ini, Q("Resp"), Q("Body"), value);
        const QStringList keys = ini.ReadSection(Q("Resp"));
        ASSERT_EQ(keys.size(), c.chunks + 1);
        for (int k = 1; k <= c.chunks; ++k) {
            const QString key = k == 1 ? Q("Body") : Q("Body_") + QString::number(k);
            EXPECT_EQ(keys.at(k - 1), key);
            EXPECT_EQ(ini.ReadString(Q("Resp"), key, Q("")), Q("~") + value.mid((k - 1) * 1000, 1000) + Q("~"));
        }
        EXPECT_EQ(keys.last(), c.chunks == 0 ? Q("Body") : Q("Body_") + QString::number(c.chunks + 1));
        EXPECT_EQ(ini.ReadString(Q("Resp"), keys.last(), Q("")), Q("E~N~D"));
        EXPECT_EQ(IniReadLongString(ini, Q("Resp"), Q("Body")), value);
    }
}

TEST(IniFileRoutinesLongValue, ValuesReadBackExactly)
{
    QTemporaryDir dir;
    const QString values[] = {
        Q("  leading and trailing blanks  "),
        Q("\"quoted\""),
        Q("~tildes~"),
        Q("%MESSAGE_SUBJECT% and C:\\path\\name"),
        Repeat("ab ", 2999) + Q(" "),
        // Line breaks of every kind, and text that looks like the escapes.
        Q("line one\r\nline two\nline three\rend\r\n"),
        Q("\r\n[Other]\r\nKey=injected"),
        Q("\\~starts like an escaped value"),
        Q("\\~\r\n\\r\\n\\\\"),
        Q("ends with a backslash\\\n\\"),
        Repeat("x\r\n", 3000),
        // A character outside the basic plane that straddles a chunk border.
        Repeat("a", 999) + Q("\U0001F600") + Q("b"),
        // Text that is the end marker, as the whole value or as a chunk.
        Q("E~N~D"),
        Repeat("y", 1000) + Q("E~N~D"),
    };
    for (const QString &value : values) {
        SCOPED_TRACE(value.left(40).toStdString());
        IniFile ini;
        ini.WriteString(Q("Resp"), Q("Other"), Q("kept"));
        IniWriteLongString(ini, Q("Resp"), Q("Body"), value);
        EXPECT_EQ(IniReadLongString(ini, Q("Resp"), Q("Body")), value);
        EXPECT_EQ(ThroughFile(ini, Q("Resp"), Q("Body"), dir), value);
        // Whatever the value held, the file still has only its own keys.
        IniFile reread(dir.path() + Q("/t.ini"));
        EXPECT_EQ(reread.ReadSections(), QStringList({Q("Resp")}));
        EXPECT_EQ(reread.ReadString(Q("Resp"), Q("Other"), Q("")), Q("kept"));
        for (const QString &key : reread.ReadSection(Q("Resp")))
            EXPECT_TRUE(key == Q("Other") || key.startsWith(Q("Body"))) << key.toStdString();
    }
}

TEST(IniFileRoutinesLongValue, ValuesWithoutLineBreaksAreStoredAsTheyAre)
{
    IniFile ini;
    IniWriteLongString(ini, Q("S"), Q("V"), Q("C:\\path\\new \\r\\n"));
    EXPECT_EQ(ini.ReadString(Q("S"), Q("V"), Q("")), Q("~C:\\path\\new \\r\\n~"));
    IniWriteLongString(ini, Q("S"), Q("W"), Q("a\r\nb\\"));
    EXPECT_EQ(ini.ReadString(Q("S"), Q("W"), Q("")), Q("~\\~a\\r\\nb\\\\~"));
}

TEST(IniFileRoutinesLongValue, ReadingStopsWhereTheValueEnds)
{
    IniFile ini;
    EXPECT_EQ(IniReadLongString(ini, Q("S"), Q("Never")), Q(""));

    // A shorter value over a longer one: the stale keys stay but are not read.
    IniWriteLongString(ini, Q("S"), Q("V"), Repeat("x", 2500));
    IniWriteLongString(ini, Q("S"), Q("V"), Q("short"));
    EXPECT_TRUE(ini.ValueExists(Q("S"), Q("V_3")));
    EXPECT_EQ(IniReadLongString(ini, Q("S"), Q("V")), Q("short"));

    // A chunk that reads "E~N~D" ends the value; so does a missing or empty key.
    ini.SetText(Q("[S]\r\nA=~one~\r\nA_2=~E~N~D~\r\nA_3=~three~\r\nA_4=E~N~D\r\n"
                  "B=~one~\r\nB_2=~two~\r\nB_4=~four~\r\n"
                  "C=~one~\r\nC_2=\r\nC_3=~three~\r\n"
                  "D=unquoted\r\nD_2=E~N~D\r\n"));
    EXPECT_EQ(IniReadLongString(ini, Q("S"), Q("A")), Q("one"));
    EXPECT_EQ(IniReadLongString(ini, Q("S"), Q("B")), Q("onetwo"));
    EXPECT_EQ(IniReadLongString(ini, Q("S"), Q("C")), Q("one"));
    EXPECT_EQ(IniReadLongString(ini, Q("S"), Q("D")), Q("unquoted"));
}

TEST(IniFileRoutinesTilde, QuoteAndUnquote)
{
    struct Case {
        const char *plain, *quoted, *unquoted;
    } cases[] = {
        {"", "", ""},
        {"abc", "~abc~", "abc"},
        {" a ", "~ a ~", " a "},
        {"~", "~~~", "~"},
        {"~x", "~~x~", "~x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.plain);
        EXPECT_EQ(QuoteTilde(Q(c.plain)), Q(c.quoted));
        EXPECT_EQ(UnquoteTilde(Q(c.quoted)), Q(c.unquoted));
    }
    EXPECT_EQ(UnquoteTilde(Q("~open")), Q("open"));
    EXPECT_EQ(UnquoteTilde(Q("close~")), Q("close"));
    EXPECT_EQ(UnquoteTilde(Q("~")), Q(""));
}

// ---- Sections as lists -----------------------------------------------------------

TEST(IniFileRoutinesSections, WriteAndReadLists)
{
    IniFile ini;
    ini.WriteString(Q("List"), Q("Stale"), Q("gone after the write"));
    const QStringList items = {Q("first"), Q(""), Q("third item")};
    IniWriteListToSection(&items, ini, Q("List"), false, Q("Item"));
    EXPECT_EQ(ini.ReadSection(Q("List")), QStringList({Q("Item_1"), Q("Item_2"), Q("Item_3")}));

    QStringList read = {Q("old")};
    IniReadSectionToList(read, ini, Q("List"), false);
    EXPECT_EQ(read, QStringList({Q("first"), Q("third item")})); // empty values are skipped
    IniReadSectionToList(read, ini, Q("List"), true);
    EXPECT_EQ(read, QStringList({Q("Item_1=first"), Q("Item_3=third item")}));

    // Name=value items: the first value of a name wins; items without a name are not stored.
    const QStringList pairs = {Q("Port=25"), Q("Host=mail.example.com"), Q("port=2525"), Q("no name"),
                               Q("=orphan")};
    IniWriteListToSection(&pairs, ini, Q("Server"), true, Q(""));
    EXPECT_EQ(ini.ReadSection(Q("Server")), QStringList({Q("Port"), Q("Host")}));
    EXPECT_EQ(ini.ReadString(Q("Server"), Q("Port"), Q("")), Q("25"));

    // A missing list erases the section only.
    IniWriteListToSection(nullptr, ini, Q("List"), false, Q("Item"));
    EXPECT_FALSE(ini.SectionExists(Q("List")));
    IniReadSectionToList(read, ini, Q("List"), false);
    EXPECT_TRUE(read.isEmpty());
}

TEST(IniFileRoutinesSections, ItemsWithLineBreaksSurviveTheFile)
{
    const QStringList items = {Q("one\r\ntwo"), Q("plain"), Q("[Injected]\nKey=1")};
    const QStringList pairs = {Q("Sig=Regards,\r\nAnn")};
    QStringList readItems, readPairs;
    ListsThroughFile(items, pairs, readItems, readPairs);
    EXPECT_EQ(readItems, items);
    EXPECT_EQ(readPairs, pairs);
}

// A list item or a value that reading would trim or unquote is written in
// quotes, so that every item reads back as it was; other values are
// written as they are.
TEST(IniFileRoutinesSections, ItemsThatReadingWouldChangeAreQuoted)
{
    const struct {
        QString value, stored;
    } cases[] = {
        {Q("plain"), Q("plain")},
        {Q("a \"b\" c"), Q("a \"b\" c")},
        {Q("\"open"), Q("\"open")},
        {Q("\"mixed'"), Q("\"mixed'")},
        {Q(" leading"), Q("\" leading\"")},
        {Q("trailing\t"), Q("\"trailing\t\"")},
        {Q("nul") + QChar(0), Q("\"nul") + QChar(0) + Q("\"")},
        {Q("\"quoted\""), Q("\"\"quoted\"\"")},
        {Q("'single'"), Q("\"'single'\"")},
        {Q("\""), Q("\"")},
        {Q(""), Q("")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IniQuoteValue(c.value), c.stored) << c.value.toStdString();

    QStringList items, pairs;
    for (const auto &c : cases)
        if (!c.value.isEmpty()) {
            items << c.value;
            pairs << Q("K%1=").arg(pairs.size()) + c.value;
        }
    pairs << Q("[Name=value]") << Q("[Other=\"value]\"");
    QStringList readItems, readPairs;
    ListsThroughFile(items, pairs, readItems, readPairs);
    EXPECT_EQ(readItems, items);
    EXPECT_EQ(readPairs, pairs);
}

// ---- Single values in a named file -------------------------------------------------

TEST(IniFileRoutinesNamedFile, ReadAndWriteOneValue)
{
    QTemporaryDir dir;
    const QString path = dir.path() + Q("/Settings.ini");
    EXPECT_EQ(IniReadStringFromFile(path, Q("Other"), Q("Key"), Q("def")), Q("def"));

    IniWriteStringToFile(path, Q("Other"), Q("Key"), Q("value"));
    IniWriteStringToFile(path, Q("Other"), Q("Multi"), Q("a\r\nb\nc"));
    EXPECT_EQ(IniReadStringFromFile(path, Q("Other"), Q("Key"), Q("def")), Q("value"));
    EXPECT_EQ(IniReadStringFromFile(path, Q("other"), Q("KEY"), Q("def")), Q("value"));
    EXPECT_EQ(IniReadStringFromFile(path, Q("Other"), Q("Multi"), Q("def")), Q("a\r\nb\nc"));
    EXPECT_EQ(IniReadStringFromFile(path, Q("Other"), Q("Missing"), Q("def")), Q("def"));
    EXPECT_EQ(IniReadStringFromFile(path, Q("Other"), Q("Key"), Q("def")), Q("value"));
    QString text;
    ASSERT_TRUE(ReadTextFile(path, text));
    EXPECT_EQ(SplitLines(text).size(), 3); // [Other], Key=..., Multi=...

    // Errors are swallowed: nothing is written where nothing can be.
    QFile file(dir.path() + Q("/file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    IniWriteStringToFile(dir.path() + Q("/file.txt/sub/x.ini"), Q("S"), Q("K"), Q("v"));
    IniWriteStringToFile(dir.path(), Q("S"), Q("K"), Q("v"));
    EXPECT_TRUE(QFileInfo(dir.path()).isDir());
    EXPECT_EQ(IniReadStringFromFile(dir.path() + Q("/file.txt/sub/x.ini"), Q("S"), Q("K"), Q("d")), Q("d"));
    EXPECT_EQ(IniReadStringFromFile(dir.path(), Q("S"), Q("K"), Q("d")), Q("d"));
}

TEST(IniFileRoutinesNamedFile, AFailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + Q("/Settings.ini");
    IniWriteStringToFile(path, Q("Other"), Q("Key"), Q("old"));
    QString before;
    ASSERT_TRUE(ReadTextFile(path, before));
    {
        auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit lim = saved;
        lim.rlim_cur = 64;
        setrlimit(RLIMIT_FSIZE, &lim);
        // Test output may go to a file too: nothing is checked until the limit is gone.
        IniWriteStringToFile(path, Q("Other"), Q("Key"), QString(4096, QLatin1Char('n')));
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    }
    QString after;
    ASSERT_TRUE(ReadTextFile(path, after));
    EXPECT_EQ(after, before);
    EXPECT_EQ(IniReadStringFromFile(path, Q("Other"), Q("Key"), Q("")), Q("old"));
}

// ---- String lists ---------------------------------------------------------------------

TEST(StringLists, SetDelimitedText)
{
    struct Case {
        const char *text;
        char delimiter;
        QStringList items;
    } cases[] = {
        {"a; b;;\"c;d\";", ';', {Q("a"), Q("b"), Q(""), Q("c;d"), Q("")}},
        {"", ',', {}},
        {"   ", ',', {}},
        {"a b,c", ',', {Q("a"), Q("b"), Q("c")}},
        {"\"x \"\"y\"\"\",z", ',', {Q("x \"y\""), Q("z")}},
        {"\"unterminated, still", ',', {Q("unterminated, still")}},
        {",", ',', {Q(""), Q("")}},
        {" a , b ", ',', {Q("a"), Q("b")}},
        {"\"\"", ',', {Q("")}},
        {"a\tb\r\nc", ',', {Q("a"), Q("b"), Q("c")}},
        // a delimiter that is itself a control character is never skipped as a blank
        {"a\t\tb\t", '\t', {Q("a"), Q(""), Q("b"), Q("")}},
        {"\t\ta", '\t', {Q(""), Q(""), Q("a")}},
        {"a \t b", '\t', {Q("a"), Q("b")}},
        {"\"x\ty\"\t\tz", '\t', {Q("x\ty"), Q(""), Q("z")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        QStringList list = {Q("old")};
        SetDelimitedTextWith(list, QLatin1Char(c.delimiter), Q(c.text));
        EXPECT_EQ(list, c.items);
    }

    // A NUL character ends the text instead of stalling the parser.
    QStringList list;
    SetDelimitedTextWith(list, QLatin1Char(';'), Q("a;b") + QChar(0) + Q(";c"));
    EXPECT_EQ(list, QStringList({Q("a"), Q("b")}));
    // Another quote character.
    SetDelimitedTextWith(list, QLatin1Char(','), Q("'a,b','it''s'"), QLatin1Char('\''));
    EXPECT_EQ(list, QStringList({Q("a,b"), Q("it's")}));
    // Empty items survive a round trip through a TAB-delimited text.
    const QStringList withEmpties = {Q(""), Q("a"), Q(""), Q("b c"), Q("")};
    SetDelimitedTextWith(list, QLatin1Char('\t'), GetDelimitedTextWith(withEmpties, QLatin1Char('\t')));
    EXPECT_EQ(list, withEmpties);
}

TEST(StringLists, GetDelimitedTextRoundTrips)
{
    struct Case {
        QStringList items;
        const char *text;
    } cases[] = {
        {{Q("a"), Q("b c"), Q(""), Q("d;e"), Q("q\"x"), Q("tab\there")},
         "a;\"b c\";;\"d;e\";\"q\"\"x\";\"tab\there\""},
        {{Q("")}, "\"\""},
        {{}, ""},
        {{Q("a"), Q("")}, "a;"},
        {{Q(""), Q("a")}, ";a"},
        {{Q("x,y")}, "x,y"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = GetDelimitedTextWith(c.items, QLatin1Char(';'));
        EXPECT_EQ(text, Q(c.text));
        QStringList back;
        SetDelimitedTextWith(back, QLatin1Char(';'), text);
        EXPECT_EQ(back, c.items);
    }
}

TEST(StringLists, JoinInsertAndSplit)
{
    struct Case {
        QStringList items;
        const char *joined;
    } joins[] = {
        {{Q(""), Q("b"), Q("c")}, "b,c"},
        {{Q("a"), Q(""), Q("c")}, "a,,c"},
        {{Q(""), Q("")}, ""},
        {{}, ""},
    };
    for (const Case &c : joins)
        EXPECT_EQ(JoinStrings(c.items, Q(",")), Q(c.joined));

    QStringList list = {Q("a"), Q("d")};
    InsertListAt(list, 1, {Q("b"), Q("c")});
    EXPECT_EQ(list, QStringList({Q("a"), Q("b"), Q("c"), Q("d")}));
    InsertListAt(list, 99, {Q("e")});
    InsertListAt(list, -5, {Q("0")});
    EXPECT_EQ(list, QStringList({Q("0"), Q("a"), Q("b"), Q("c"), Q("d"), Q("e")}));

    list = {Q("first"), Q("last")};
    InsertTextIntoList(list, 1, Q("one\r\ntwo\rthree\nfour\r\n"));
    EXPECT_EQ(list, QStringList({Q("first"), Q("one"), Q("two"), Q("three"), Q("four"), Q("last")}));

    SplitToList(list, QLatin1Char(';'), Q("a;;b; c;"));
    EXPECT_EQ(list, QStringList({Q("a"), Q("b"), Q(" c")}));
}

TEST(StringLists, ItemsByIndexAndDeletion)
{
    QStringList list = {Q("42"), Q("7"), Q("x"), Q("$1F")};
    StringsAddInt(list, -3);
    EXPECT_EQ(list.last(), Q("-3"));
    EXPECT_EQ(StringsItemAsInt(list, 0), 42);
    EXPECT_EQ(StringsItemAsInt(list, 1), 7);
    EXPECT_EQ(StringsItemAsInt(list, 2), -1);
    EXPECT_EQ(StringsItemAsInt(list, 3), 31);
    EXPECT_EQ(StringsItemAsInt(list, 4), -3);
    EXPECT_EQ(StringsItemAsInt(list, 5), -1);
    EXPECT_EQ(StringsItemAsInt(list, -1), -1);
    EXPECT_EQ(SafeGetString(list, 2), Q("x"));
    EXPECT_EQ(SafeGetString(list, 5), Q(""));
    EXPECT_EQ(SafeGetString(list, -1), Q(""));

    list = {Q("Apple"), Q("apple"), Q("Banana split")};
    EXPECT_FALSE(DeleteStringFromList(list, Q("")));
    EXPECT_FALSE(DeleteStringFromList(list, Q("app")));
    EXPECT_TRUE(DeleteStringFromList(list, Q("APPLE")));
    EXPECT_EQ(list, QStringList({Q("apple"), Q("Banana split")}));
    EXPECT_FALSE(DeleteStringContaining(list, Q("")));
    EXPECT_TRUE(DeleteStringContaining(list, Q("NA SP")));
    EXPECT_EQ(list, QStringList({Q("apple")}));
    EXPECT_FALSE(DeleteStringContaining(list, Q("pear")));

    const QStringList source = {Q("s")};
    AssignOrClearList(list, &source);
    EXPECT_EQ(list, source);
    AssignOrClearList(list, nullptr);
    EXPECT_TRUE(list.isEmpty());

    EXPECT_TRUE(StringsIsEmpty(nullptr));
    EXPECT_TRUE(StringsIsEmpty(QStringList()));
    EXPECT_FALSE(StringsIsEmpty(QStringList({Q("")})));
    const QStringList one = {Q("x")};
    EXPECT_TRUE(StringsNotEmpty(&one));
    EXPECT_FALSE(StringsNotEmpty(static_cast<const QStringList *>(nullptr)));
}

TEST(StringLists, AddFileTextToList)
{
    QTemporaryDir dir;
    QStringList list = {Q("kept")};
    EXPECT_FALSE(AddFileTextToList(list, dir.path() + Q("/missing.txt")));
    EXPECT_EQ(list, QStringList({Q("kept")}));

    QFile empty(dir.path() + Q("/empty.txt"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_TRUE(AddFileTextToList(list, empty.fileName()));
    EXPECT_EQ(list.size(), 1);

    ASSERT_TRUE(WriteTextFile(dir.path() + Q("/sig.txt"), Q("Regards,\r\nAnn\r\n")));
    EXPECT_TRUE(AddFileTextToList(list, dir.path() + Q("/sig.txt")));
    EXPECT_EQ(list, QStringList({Q("kept"), Q("Regards,\r\nAnn\r\n")}));
}
