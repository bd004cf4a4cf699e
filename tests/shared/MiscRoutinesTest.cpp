/*
 * Checks a set of small helpers: date periods, picture fitting, fields read from mail text, the
 * clipboard, animations, the connection test, shell folders, file deletion and drag and drop. The
 * date and picture helpers are pure calculations run over tables. Others work on state that
 * outlives a test: the application's clipboard, the animation folder and the registry folder.
 * Clipboard tests start by clearing it, and tests that set a folder put it back to an empty name
 * at the end. Clipboard blocks are written between opening and closing, which an opener object
 * ties to its scope.
 */
#include "shared/ui/ControlRoutines.h"
#include "shared/ClipboardBlocks.h"
#include "shared/ui/AnimationPlayer.h"
#include "shared/DatePeriods.h"
#include "shared/FitImage.h"
#include "shared/MiscRoutines.h"
#include "shared/NetDetect.h"
#include "shared/ClipboardText.h"

#include "platform/DateTime.h"
#include "platform/RegistryStore.h"

#include "FixedClock.h"
#include "ScriptedPrompter.h"
#include "TestAppServices.h"
#include "TestUtil.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMovie>
#include <QNetworkInterface>
#include <QStandardItemModel>
#include <QUrl>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeView>
#include <gtest/gtest.h>

// ---- Date periods -------------------------------------------------------------------------

TEST(DatePeriods, PeriodNumbers)
{
    // Month and quarter numbers are year * 100 + number. The week number uses the ISO year, which
    // can differ from the calendar year around January: 1 January 2010 gives 200953 and 29
    // December 2008 gives 200901. 31 March and 1 April 2007 share week 13, because 1 April was a
    // Sunday and ISO weeks end on Sunday.
    const struct {
        int y, m, d;
        int yearMonth, yearQuarter, yearWeek;
    } cases[] = {
        {2010, 1, 1, 201001, 201001, 200953}, // ISO week 53 of 2009
        {2008, 12, 29, 200812, 200804, 200901},
        {2024, 12, 30, 202412, 202404, 202501},
        {2007, 3, 31, 200703, 200701, 200713},
        {2007, 4, 1, 200704, 200702, 200713},
        {2021, 1, 4, 202101, 202101, 202101},
    };
    for (const auto &c : cases) {
        // 0.75 of a day is 18:00; the time of day must not change the period.
        const SerialDateTime date = EncodeDate(c.y, c.m, c.d) + 0.75;
        EXPECT_EQ(YearMonth(date), c.yearMonth) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(YearQuarter(date), c.yearQuarter) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(YearWeek(date), c.yearWeek) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(YearOfDate(date), c.y);
    }
    FixedClock clock(2023, 11, 30, 23, 59, 59);
    EXPECT_EQ(CurrentMonth(), 11);
    EXPECT_EQ(CurrentYear(), 2023);
}

TEST(DatePeriods, PeriodTexts)
{
    // The last two digits are the month, the rest the year. A month outside 1 to 12 is printed as
    // its two digits instead of failing, 200713 as "13 2007", and a number too short to hold both
    // parts comes back as it is.
    const struct {
        int n;
        const char *text;
    } months[] = {{200712, "Dec 2007"}, {200701, "Jan 2007"}, {200713, "13 2007"}, {200700, "00 2007"},
                  {2007, "2007"}, {12, "12"}};
    for (const auto &c : months)
        EXPECT_EQ(YearMonthToText(c.n), QLatin1String(c.text)) << c.n;
    const struct {
        int n;
        const char *text;
    } quarters[] = {{200803, "Q3 2008"}, {200701, "Q1 2007"}, {200814, "Q4 2008"}};
    for (const auto &c : quarters)
        EXPECT_EQ(YearQuarterToText(c.n), QLatin1String(c.text)) << c.n;
}

TEST(DatePeriods, RelativeDayText)
{
    // One minute past midnight, to show that calendar days are compared and not elapsed time. An
    // offset of -0.001 day is about 86 seconds, which lands before midnight and is already
    // Yesterday; 0.9 day ends at 21:37 and is still Today. Beyond three days either way the date
    // is shown.
    const SerialDateTime today = EncodeDateTime(2024, 3, 5, 0, 1, 0);
    const struct {
        double offset;
        const char *text;
    } cases[] = {
        {3, "In 3 days"}, {2.9, "In 2 days"}, {1, "Tomorrow"}, {0.9, "Today"}, {-0.001, "Yesterday"},
        {-2, "2 days ago"}, {-3, "3 days ago"}, {4, "On 3/9/2024"}, {-4, "On 3/1/2024"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RelativeDayText(today + c.offset, today), QLatin1String(c.text)) << c.offset;
}

// ---- Picture fitting ---------------------------------------------------------------------

TEST(FitImage, FitImageInRect)
{
    // The expected rectangle holds the left, top, right and bottom edges, not a size. In the third
    // case the scale is 200 / 400 = 0.5, so 100 x 400 becomes 50 x 200, and the box offset of 10,
    // 20 puts the far corner at 60, 220.
    const struct {
        int iw, ih, bw, bh, bl, bt;
        bool enlarge, shrink, centerH, centerV;
        // Extra growth allowed for the side that decides the scale. With 50, a 100 x 50 picture in
        // a box of 100 becomes 150 wide and 75 high. A 100 x 90 picture would then need a height
        // of 135, so the height stops at 100 and the width follows as 100 * 100 / 90, rounded to
        // 111.
        int percent;
        FitRect expected;
    } cases[] = {
        // Shrunk to the box by width, centred: 100 x 50, 25 below the top.
        {400, 200, 100, 100, 0, 0, false, true, true, true, 0, {0, 25, 100, 75}},
        // Not shrunk: the picture's size, centred outside the box.
        {400, 200, 100, 100, 0, 0, false, false, true, true, 0, {-150, -50, 250, 150}},
        // Taller than wide: height decides; box offset kept.
        {100, 400, 200, 200, 10, 20, false, true, false, false, 0, {10, 20, 60, 220}},
        // Small picture enlarged only when asked.
        {50, 25, 200, 200, 0, 0, true, false, false, true, 0, {0, 50, 200, 150}},
        {50, 25, 200, 200, 0, 0, false, true, false, false, 0, {0, 0, 50, 25}},
        // The percentage may overflow the deciding side; the other is capped.
        {100, 50, 100, 100, 0, 0, true, true, false, false, 50, {0, 0, 150, 75}},
        {100, 90, 100, 100, 0, 0, true, true, false, false, 50, {0, 0, 111, 100}},
        // Rounding halves to even: 3 x 0.5 = 1.5 gives 2, 5 x 0.5 = 2.5 gives 2.
        {10, 5, 5, 10, 0, 0, false, true, false, false, 0, {0, 0, 5, 2}},
        // Any size of 0.
        {0, 10, 100, 100, 7, 8, true, true, true, true, 0, {7, 8, 0, 0}},
        {10, 10, 100, 0, 7, 8, true, true, true, true, 0, {7, 8, 0, 0}},
    };
    for (const auto &c : cases) {
        // When a size is 0 the result has the box's left and top but 0 for right and bottom.
        // Subtracting the edges then gives a negative width, 0 - 7 in the table, so callers can't
        // treat it as an ordinary empty rectangle.
        const FitRect r = FitImageInRect(c.iw, c.ih, c.bw, c.bh, c.bl, c.bt, c.enlarge, c.shrink, c.centerH,
                                          c.centerV, c.percent);
        EXPECT_TRUE(r == c.expected) << c.iw << "x" << c.ih << " in " << c.bw << "x" << c.bh << ": got " << r.Left
                                     << "," << r.Top << "," << r.Right << "," << r.Bottom;
    }
}

// ---- Web-form fields ----------------------------------------------------------------------

TEST(MiscRoutines, TrimFieldLine)
{
    // Blanks, tabs, stars and dashes are stripped in any mix from the start, and from the end too
    // when asked. Text between them isn't touched, and a line made up of such marks becomes empty.
    const struct {
        const char *line;
        bool alsoEnd;
        const char *expected;
    } cases[] = {
        {"  * email: x", false, "email: x"},
        {"\t-*- a -*-\t", false, "a -*-\t"},
        {"\t-*- a -*-\t", true, "a"},
        {"***", true, ""},
        {"", true, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TrimFieldLine(QString::fromUtf8(c.line), c.alsoEnd), QString::fromUtf8(c.expected)) << c.line;
}

TEST(MiscRoutines, ReadMessageFieldFromText)
{
    TestAppServices services;
    const QString form = QStringLiteral("Form results\r\n  * email: someone\r\nName:  Ann Smith \r\n"
                                        "Phone: 555   City: Springfield\r\nTail: x -\r\n");
    // Field names are compared without regard to case and have to start the line, apart from a
    // bullet. With splitting on, the wide gap in "Phone: 555   City: Springfield" starts a new
    // line and both fields are found; with it off, City isn't found and Phone takes the rest of
    // the line. A value loses its outer blanks but keeps a dash at its end.
    const struct {
        const char *field;
        const char *separator;
        bool splitSpaces;
        const char *expected;
    } cases[] = {
        {"Email", ":", false, "someone"},
        {"NAME", ":", false, "Ann Smith"},
        {"Tail", ":", false, "x -"},
        {"City", ":", false, ""},               // only found when split
        {"City", ":", true, "Springfield"},
        {"Phone", ":", true, "555"},
        {"Phone", ":", false, "555   City: Springfield"},
        {"Missing", ":", true, ""},
        {"Name", "=", false, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadMessageFieldFromText(QLatin1String(c.field), QLatin1String(c.separator), form, c.splitSpaces),
                  QLatin1String(c.expected))
            << c.field << " split " << c.splitSpaces;

    // The calls of the table have filled the log, so it is emptied here to make first() and last()
    // belong to a single call.
    services.log.clear();
    EXPECT_EQ(ReadMessageFieldFromText(QStringLiteral("City"), QStringLiteral(":"), form, true),
              QStringLiteral("Springfield"));
    EXPECT_EQ(services.log.first(), QStringLiteral("[ReadMessageFieldFromText] Start, Process (5): ") + form);
    EXPECT_TRUE(services.log.contains(QStringLiteral("[ReadMessageFieldFromText] Adding Split Line: City: Springfield")));
    EXPECT_EQ(services.log.last(), QStringLiteral("[ReadMessageFieldFromText] Field: \"City:\"=\"Springfield\""));

    services.log.clear();
    EXPECT_EQ(ReadMessageFieldFromText(QString(), QStringLiteral(":"), form, false), QString());
    EXPECT_EQ(services.log, QStringList{QStringLiteral("[ReadMessageFieldFromText] Error: Invalid Message Field specified")});
    services.log.clear();
    // Empty text returns before anything is logged, whereas an empty field name logs an error.
    EXPECT_EQ(ReadMessageFieldFromText(QStringLiteral("x"), QStringLiteral(":"), QString(), true), QString());
    EXPECT_TRUE(services.log.isEmpty());
}

// ---- Clipboard ----------------------------------------------------------------------------

class ClipboardTest : public ::testing::Test {
protected:
    // The clipboard belongs to the whole application, so content left by an earlier test has to go
    // first.
    void SetUp() override { QGuiApplication::clipboard()->clear(); }
    static QString ClipboardText() { return QGuiApplication::clipboard()->text(); }
};

TEST_F(ClipboardTest, TextRoundTripAndEmptyTextLeavesClipboardAlone)
{
    SetClipboardText(QStringLiteral("before"));
    // Writing an empty text doesn't clear the clipboard; a caller that wants it empty has to empty
    // it in another way.
    SetClipboardText(QString());
    EXPECT_EQ(GetClipboardText(), QStringLiteral("before"));
    SetClipboardText(QStringLiteral("Zoë\r\nline"));
    EXPECT_EQ(ClipboardText(), QStringLiteral("Zoë\r\nline"));
    EXPECT_EQ(GetClipboardText(), QStringLiteral("Zoë\r\nline"));
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(GetClipboardText(), QString());
    EXPECT_EQ(GetClipboardHtml(), QString());
}

TEST_F(ClipboardTest, BigClipboardCollectsLines)
{
    SetClipboardText(QStringLiteral("old"));
    // Lines are gathered between Begin and End. The flag marks the last line, which gets no CR LF
    // after it. End with true throws the collection away and leaves the earlier clipboard content,
    // and a line added outside the pair is ignored without an error.
    BeginClipboardText();
    AddClipboardTextLine(QStringLiteral("Ann <a@x.org>"), false);
    AddClipboardTextLine(QStringLiteral("b@x.org"), false);
    AddClipboardTextLine(QStringLiteral("Cy <c@x.org>"), true);
    EndClipboardText(false);
    // Two CR LF line ends; the final NUL ends the text and is not part of it.
    EXPECT_EQ(ClipboardText(), QStringLiteral("Ann <a@x.org>\r\nb@x.org\r\nCy <c@x.org>"));

    BeginClipboardText();
    AddClipboardTextLine(QStringLiteral("dropped"), true);
    EndClipboardText(true);
    EXPECT_EQ(ClipboardText(), QStringLiteral("Ann <a@x.org>\r\nb@x.org\r\nCy <c@x.org>"));

    EXPECT_NO_THROW(AddClipboardTextLine(QStringLiteral("no collection"), false));
}

TEST_F(ClipboardTest, QuickTextFormatAndBlocksJoinExistingFormats)
{
    EXPECT_EQ(RegisterClipboardFormat(QStringLiteral("Quick Text Format")), QStringLiteral("application/x-vandor-quick-text"));
    EXPECT_EQ(RegisterClipboardFormat(QStringLiteral("HTML Format")), QStringLiteral("text/html"));

    {
        // The scope ends before the data is read back through Qt, so the checks see what is there
        // once the clipboard is closed.
        ClipboardOpener opener;
        EmptyClipboard();
        PutClipboardBlock(CF_TEXT, QByteArray("Thanks"));
        PutClipboardBlock(CF_QUICKTEXT, QByteArray("12"));
        PutClipboardBlock(CF_HTMLFORMAT, QByteArray()); // empty data: nothing
    }
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(data->data(QStringLiteral("application/x-vandor-quick-text")), QByteArray("12"));
    EXPECT_FALSE(data->hasHtml());

    // Without emptying, a block joins what is there.
    WriteClipboardBlock(CF_HTMLFORMAT, QByteArray("<b>x</b>"), false);
    QByteArray quick;
    ReadClipboardBlock(CF_QUICKTEXT, quick);
    EXPECT_EQ(quick, QByteArray("12"));
    EXPECT_EQ(GetClipboardText(), QStringLiteral("Thanks"));
    // Reading appends to the array and doesn't replace its content, so a caller that reuses one
    // has to clear it first.
    QByteArray stream("prefix:");
    ReadClipboardBlock(CF_HTMLFORMAT, stream);
    EXPECT_EQ(stream, QByteArray("prefix:<b>x</b>"));

    // Emptying first leaves only the new block.
    WriteClipboardBlock(CF_TEXT, QByteArray("only\0rest", 9), true);
    // Text ends at its first NUL: of the 9 bytes stored, "only" comes back and "rest" doesn't.
    EXPECT_EQ(GetClipboardText(), QStringLiteral("only"));
    QByteArray none;
    ReadClipboardBlock(CF_QUICKTEXT, none);
    EXPECT_TRUE(none.isEmpty());
}

TEST_F(ClipboardTest, HtmlComesBackWithFragmentHeader)
{
    const QString html = QStringLiteral("<html><body><!--StartFragment--><b>bold</b> é<!--EndFragment--></body></html>");
    // A header given with the block is not stored.
    const QByteArray withHeader = QByteArray("Version:0.9\r\nStartHTML:00000097\r\nEndHTML:00000200\r\n"
                                             "StartFragment:00000130\r\nEndFragment:00000150\r\n") + html.toUtf8();
    WriteClipboardBlock(CF_HTMLFORMAT, withHeader, true);
    EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->html(), html);

    // The header is built when the HTML is read, and its offsets count the characters of this
    // QString, not UTF-8 bytes. The é inside the fragment takes two bytes but one character, so
    // byte offsets would put the end positions one too far and cut the text wrongly.
    const QString block = GetClipboardHtml();
    ASSERT_TRUE(block.startsWith(QStringLiteral("Version:0.9\r\nStartHTML:")));
    // Read as paste code does: the numbers after the keys, then the
    // characters from position start + 1 up to end.
    auto number = [&](const QString &key) {
        const int p = block.indexOf(key) + key.size();
        return block.mid(p, 10).toInt();
    };
    const int startHtml = number(QStringLiteral("StartHTML:"));
    const int endHtml = number(QStringLiteral("EndHTML:"));
    const int start = number(QStringLiteral("StartFragment:"));
    const int end = number(QStringLiteral("EndFragment:"));
    EXPECT_EQ(block.mid(startHtml, endHtml - startHtml), html);
    EXPECT_EQ(block.mid(start, end - start), QStringLiteral("<b>bold</b> é"));

    // Without fragment markers the whole HTML is the fragment.
    WriteClipboardBlock(CF_HTMLFORMAT, QByteArray("<p>x</p>"), true);
    const QString plain = GetClipboardHtml();
    // 14 is the length of "StartFragment:" and 12, below, that of "EndFragment:". Without markers
    // the fragment begins at the first character of the HTML and runs to the end of the block.
    EXPECT_EQ(plain.mid(plain.indexOf(QLatin1String("StartFragment:")) + 14, 10).toInt(),
              plain.indexOf(QLatin1String("<p>x</p>")));
    EXPECT_EQ(plain.mid(plain.indexOf(QLatin1String("EndFragment:")) + 12, 10).toInt(), plain.size());
}

TEST_F(ClipboardTest, ErrorsRaiseAndTheClipboardIsClosedAgain)
{
    EXPECT_THROW(PutClipboardBlock(CF_TEXT, QByteArray("x")), EclipboardError); // not open
    {
        // While this object holds the clipboard a second open fails, so OpenClipboard mustn't be
        // called inside an opener's scope.
        ClipboardOpener opener;
        try {
            OpenClipboard();
            ADD_FAILURE() << "opened twice";
        } catch (const EclipboardError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("APIClipboard: could not open the clipboard.\r\n"
                                                  "System error code: 0\r\nSystem error message: "));
        }
    }
    EXPECT_FALSE(ClipboardIsOpen());
    try {
        // Leaving by an exception destroys the opener before the handler runs, and that closes the
        // clipboard. Without it the next attempt to open would fail as above.
        ClipboardOpener opener;
        throw EError(QStringLiteral("boom"));
    } catch (const EError &) {
    }
    EXPECT_FALSE(ClipboardIsOpen());
    EXPECT_NO_THROW(SetClipboardText(QStringLiteral("fine")));
}

// ---- Animations ------------------------------------------------------------------------

namespace {

// The smallest GIF: one transparent pixel.
const unsigned char TinyGif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80, 0x00, 0x00,
                                 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x21, 0xF9, 0x04, 0x01, 0x00, 0x00, 0x00,
                                 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x02, 0x02,
                                 0x44, 0x01, 0x00, 0x3B};

} // namespace

TEST(ProgressAnimations, AnimationsByNumber)
{
    QTemporaryDir dir;
    // Animations are found as anim, the number and .gif in the folder set below. Closing the file
    // writes its bytes out before the loader opens it.
    QFile gif(dir.filePath(QStringLiteral("anim1001.gif")));
    ASSERT_TRUE(gif.open(QIODevice::WriteOnly));
    gif.write(reinterpret_cast<const char *>(TinyGif), sizeof(TinyGif));
    gif.close();
    QFile bad(dir.filePath(QStringLiteral("anim1002.gif")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a picture");
    bad.close();
    SetAnimationFolder(dir.path());

    QLabel label;
    EXPECT_TRUE(LoadAviResource(&label, 1001));
    ASSERT_NE(label.movie(), nullptr);
    EXPECT_TRUE(label.movie()->isValid());
    EXPECT_EQ(label.movie()->fileName(), dir.filePath(QStringLiteral("anim1001.gif")));

    // A failed load also takes the label's old animation away, so the label doesn't go on showing
    // the previous one. Number 0 removes it as well but returns true.
    EXPECT_FALSE(LoadAviResource(&label, 1004)); // no such file: no animation, no error
    EXPECT_EQ(label.movie(), nullptr);
    EXPECT_FALSE(LoadAviResource(&label, 1002)); // not an animation
    EXPECT_EQ(label.movie(), nullptr);
    EXPECT_TRUE(LoadAviResource(&label, 1001));
    EXPECT_TRUE(LoadAviResource(&label, 0)); // none wanted
    EXPECT_EQ(label.movie(), nullptr);
    EXPECT_FALSE(LoadAviResource(nullptr, 1001));

    SetAnimationFolder(dir.filePath(QStringLiteral("nowhere")));
    EXPECT_FALSE(FindAnimationFolder());
    EXPECT_FALSE(LoadAviResource(&label, 1001));
    EXPECT_EQ(AnimationFileName(1001), QString());
    // The folder is a global setting; without the reset a later test could look in a temporary
    // folder that is gone by then.
    SetAnimationFolder(QString());
}

TEST(ProgressAnimations, ShippedAnimationsPlay)
{
    // The numbers the progress displays ask for.
    SetAnimationFolder(TestDataPath(QStringLiteral("../../resources/animations")));
    QLabel label;
    for (int animation : {1000, 1001, 1002, 1003, 1004}) {
        ASSERT_TRUE(LoadAviResource(&label, animation)) << animation;
        QMovie *movie = label.movie();
        EXPECT_GT(movie->frameCount(), 1) << animation;
        for (int frame = 0; frame < movie->frameCount(); ++frame) {
            EXPECT_TRUE(movie->jumpToFrame(frame)) << animation;
            // jumpToFrame makes each frame the current image in turn, so a broken frame or one of
            // another size is reported with its number.
            EXPECT_EQ(movie->currentImage().size(), QSize(270, 60)) << animation << " frame " << frame;
        }
    }
    SetAnimationFolder(QString());
}

// ---- Connection test --------------------------------------------------------------------

TEST(NetDetect, LoopbackAddressesDoNotCount)
{
    // An empty registry folder keeps a connection flag stored elsewhere from turning the false
    // cases into true ones.
    QTemporaryDir registry;
    RegistryStore::SetFolder(registry.path());
    const struct {
        const char *host;
        bool expected;
    } cases[] = {{"127.0.0.1", false}, {"127.0.1.1", false}, {"::1", false}, {"192.0.2.10", true}, {"2001:db8::5", true}};
    // An address given as text is judged as it stands. Even a loopback one, which returns false,
    // is kept as the last address, so a filled LastLocalIPAddress is no sign of a connection.
    for (const auto &c : cases) {
        EXPECT_EQ(HasLocalIPAddress(QLatin1String(c.host)), c.expected) << c.host;
        EXPECT_EQ(LastLocalIPAddress(), QLatin1String(c.host));
        EXPECT_EQ(IsInternetConnected(QLatin1String(c.host)), c.expected) << c.host;
    }
    // A dial-up style connection flag counts on its own.
    RegistryStore::WriteString(RegRoot::HKEY_LOCAL_MACHINE, QStringLiteral("System\\CurrentControlSet\\Services\\RemoteAccess"),
                               QStringLiteral("Remote Connection"), QStringLiteral("1"));
    EXPECT_TRUE(IsInternetConnected(QStringLiteral("127.0.0.1")));
    RegistryStore::SetFolder(QString());
}

TEST(NetDetect, OnlyAddressesOfLiveInterfacesThatAreNotLinkLocalCount)
{
    const auto addresses = [](std::initializer_list<const char *> texts) {
        QList<QHostAddress> out;
        for (const char *text : texts)
            out << QHostAddress(QString::fromLatin1(text));
        return out;
    };
    using F = QNetworkInterface;
    // An interface counts when it is up and running and isn't a loopback one; each refused entry
    // below breaks one of these conditions.
    const F::InterfaceFlags live = F::IsUp | F::IsRunning;
    const QList<InterfaceAddresses> interfaces{
        {live | F::IsLoopBack, addresses({"127.0.0.1", "::1"})},
        // 169.254/16 and fe80::/10 are link-local.
        {live, addresses({"192.0.2.7", "169.254.10.1", "169.255.0.1", "fe80::1", "febf::1", "fec0::1", "2001:db8::1"})},
        {live, addresses({"198.51.100.4", "fd00::2"})},
        {F::IsUp, addresses({"203.0.113.9", "2001:db8::3"})},   // no carrier
        {F::IsRunning, addresses({"203.0.113.10"})},            // not up
    };
    QStringList kept;
    for (const QHostAddress &a : ConnectionAddresses(interfaces))
        kept << a.toString();
    // Interface by interface, in the system's order of the interfaces.
    EXPECT_EQ(kept, (QStringList{QStringLiteral("192.0.2.7"), QStringLiteral("169.255.0.1"), QStringLiteral("fec0::1"),
                                 QStringLiteral("2001:db8::1"), QStringLiteral("198.51.100.4"),
                                 QStringLiteral("fd00::2")}));
}

TEST(NetDetect, AddressesAsQtNetworkSawThem)
{
    // Qt Network's view of this machine, by the rules the program applied to
    // it: the interfaces' addresses, an address literal, a host's addresses.
    QList<QHostAddress> interfaceAddresses;
    // The expected list is worked out from the machine the test runs on, so the test doesn't
    // depend on which interfaces that machine has.
    for (const QNetworkInterface &ni : QNetworkInterface::allInterfaces()) {
        const auto flags = ni.flags();
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) ||
            (flags & QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : ni.addressEntries())
            if (!entry.ip().isLinkLocal())
                interfaceAddresses << entry.ip();
    }
    // "localhost" comes from the hosts file: nothing is sent.
    for (const char *host : {"", "localhost", " 192.0.2.10 ", "::ffff:127.0.0.1", "::ffff:192.0.2.1", "fe80::1%eth0",
                             "2001:db8:0:0:1:0:0:1"}) {
        SCOPED_TRACE(host);
        const QString name = QString::fromLatin1(host);
        // An empty name stands for the machine's interfaces, an address literal for itself, and
        // anything else is looked up.
        QList<QHostAddress> expected = interfaceAddresses;
        if (!name.isEmpty()) {
            const QHostAddress literal(name);
            expected = literal.isNull() ? QHostInfo::fromName(name).addresses() : QList<QHostAddress>{literal};
        }
        HasLocalIPAddress(QStringLiteral("127.0.0.9"));   // a last address to be kept or replaced
        EXPECT_EQ(HasLocalIPAddress(name), !expected.isEmpty() && !expected.constLast().isLoopback());
        EXPECT_EQ(LastLocalIPAddress(),
                  expected.isEmpty() ? QStringLiteral("127.0.0.9") : expected.constLast().toString());
    }
}

// ---- Shell helpers ----------------------------------------------------------------------

TEST(MiscRoutines, GetShellFolderPath)
{
    QTemporaryDir registry;
    RegistryStore::SetFolder(registry.path());
    // No registry value exists yet, so the documents folder comes from Qt, and the name is matched
    // without regard to case. Cookies has no such fallback and gives an empty path.
    EXPECT_EQ(GetShellFolderPath(QStringLiteral("PERSONAL")),
              QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    EXPECT_EQ(GetShellFolderPath(QStringLiteral("Cookies")), QString());
    RegistryStore::WriteString(RegRoot::HKEY_CURRENT_USER,
                               QStringLiteral("\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
                               QStringLiteral("Personal"), QStringLiteral("/data/docs"));
    EXPECT_EQ(GetShellFolderPath(QStringLiteral("Personal")), QStringLiteral("/data/docs"));
    RegistryStore::SetFolder(QString());
}

TEST(MiscRoutines, DeletingFiles)
{
    QTemporaryDir dir;
    auto make = [&](const QString &name) { WriteTestFile(dir.filePath(name), QByteArray()); };
    make(QStringLiteral("a.tmp"));
    make(QStringLiteral("b.tmp"));
    make(QStringLiteral("c.txt"));
    // A folder whose name matches *.tmp, to show that the pattern takes files and leaves folders.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub.tmp")));

    // Files only, wildcards expanded, one trailing separator of the list dropped.
    EXPECT_TRUE(DeleteFilesQuietly(dir.filePath(QStringLiteral("*.tmp")) + QStringLiteral(";/"), false));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList({QStringLiteral("c.txt"), QStringLiteral("sub.tmp")}));

    // A missing file makes it fail (and says so with ShowErrors).
    ScriptedPrompter prompter;
    EXPECT_FALSE(DeleteFilesQuietly(dir.filePath(QStringLiteral("gone.txt")), true));
    EXPECT_EQ(prompter.messages().size(), 1);

    // Confirmation answered No deletes nothing.
    prompter.clear();
    prompter.answer(mrNo);
    EXPECT_FALSE(ShellDeleteFiles(dir.filePath(QStringLiteral("c.txt")), false, true, true, false));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("c.txt"))));
    prompter.answer(mrYes);
    EXPECT_TRUE(ShellDeleteFiles(dir.filePath(QStringLiteral("c.txt")), false, true, true, false));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("c.txt"))));
    // One file is "this item", several "these 2 items".
    EXPECT_EQ(prompter.messages(), QStringList(2, QStringLiteral("Are you sure you want to permanently delete this item?")));
    make(QStringLiteral("d.txt"));
    make(QStringLiteral("e.txt"));
    prompter.clear();
    prompter.answer(mrNo);
    // c.txt is gone by now, so *.txt matches d.txt and e.txt; the number in the question counts
    // the files found, not the patterns given.
    EXPECT_FALSE(ShellDeleteFiles(dir.filePath(QStringLiteral("*.txt")), false, true, true, false));
    EXPECT_EQ(prompter.messages(), QStringList{QStringLiteral("Are you sure you want to permanently delete these 2 items?")});
}

// ---- User-interface helpers --------------------------------------------------------------

TEST(MiscRoutines, SelectNodeOnRightClick)
{
    QStandardItemModel model;
    for (int i = 0; i < 3; ++i)
        model.appendRow(new QStandardItem(QStringLiteral("Item %1").arg(i)));
    QTreeView tree;
    tree.setModel(&model);
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree.resize(200, 300);
    tree.show();
    const QRect second = tree.visualRect(model.index(1, 0));
    const QRect third = tree.visualRect(model.index(2, 0));
    // Rows 0 and 2 are selected and row 1 isn't, so the clicks below can hit a selected row, an
    // unselected one or no row.
    tree.selectionModel()->select(model.index(0, 0), QItemSelectionModel::Select);
    tree.selectionModel()->select(model.index(2, 0), QItemSelectionModel::Select);

    SelectNodeOnRightClick(&tree, Qt::LeftButton, second.center().x(), second.center().y());
    EXPECT_EQ(tree.selectionModel()->selectedRows().size(), 2);
    SelectNodeOnRightClick(&tree, Qt::RightButton, second.center().x(), second.center().y(), false);
    EXPECT_EQ(tree.selectionModel()->selectedRows().size(), 2);
    // Already selected: the selection stays as it is.
    SelectNodeOnRightClick(&tree, Qt::RightButton, third.center().x(), third.center().y());
    EXPECT_EQ(tree.selectionModel()->selectedRows().size(), 2);
    // A right click on an unselected row replaces the whole selection and moves the current index
    // there, so a command that follows acts on the row under the mouse.
    SelectNodeOnRightClick(&tree, Qt::RightButton, second.center().x(), second.center().y());
    EXPECT_EQ(tree.selectionModel()->selectedRows(), QModelIndexList{model.index(1, 0)});
    EXPECT_EQ(tree.currentIndex(), model.index(1, 0));
    SelectNodeOnRightClick(&tree, Qt::RightButton, 5, 290); // empty space
    EXPECT_TRUE(tree.selectionModel()->selectedRows().isEmpty());
}

TEST(MiscRoutines, CharFromPosAndTextDrops)
{
    QLineEdit edit(QStringLiteral("hello"));
    edit.resize(300, 30);
    // A position past the end gives the length of the text, 5 for hello. A label gives -1, so
    // callers have to check the result before using it as an index.
    EXPECT_EQ(CharFromPos(&edit, 0, 10), 0);
    EXPECT_EQ(CharFromPos(&edit, 290, 10), 5);
    QLabel other;
    EXPECT_EQ(CharFromPos(&other, 0, 0), -1);

    QTreeView target;
    QMimeData rich, plain, files;
    rich.setHtml(QStringLiteral("<b>x</b>"));
    plain.setText(QStringLiteral("x"));
    // Carries a file list and neither of the two text formats, so it stays refused after the
    // target has been set up.
    files.setData(QStringLiteral("text/uri-list"), QByteArray("file:///tmp/x\r\n"));
    EXPECT_FALSE(IsAcceptedTextDrop(&target, &plain));
    AcceptRichAndPlainText(&target);
    EXPECT_TRUE(target.acceptDrops());
    EXPECT_TRUE(IsAcceptedTextDrop(&target, &rich));
    EXPECT_TRUE(IsAcceptedTextDrop(&target, &plain));
    EXPECT_FALSE(IsAcceptedTextDrop(&target, &files));
}

// A drop's local files, in order; web addresses and text are no files.
TEST(MiscRoutines, DroppedLocalFilesKeepsOnlyLocalFilesInOrder)
{
    QMimeData mixed, text;
    mixed.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/b.txt")), QUrl(QStringLiteral("https://example.com/a.png")),
                   QUrl::fromLocalFile(QStringLiteral("/tmp/a b.pdf"))});
    text.setText(QStringLiteral("/tmp/b.txt"));
    EXPECT_EQ(DroppedLocalFiles(&mixed), (QStringList{QStringLiteral("/tmp/b.txt"), QStringLiteral("/tmp/a b.pdf")}));
    EXPECT_TRUE(DroppedLocalFiles(&text).isEmpty());
    EXPECT_TRUE(DroppedLocalFiles(nullptr).isEmpty());
}

// A window taking file drops: a drag of files is accepted only while the
// window offers to take them; the drop hands over the local files.
TEST(MiscRoutines, AcceptFileDropsTakesFilesOnlyWhileOffered)
{
    QWidget target;
    target.setAcceptDrops(true);
    // The window asks its callback while handling a drag, so changing this variable takes effect
    // without a second AcceptFileDrops call. Both lambdas hold references to these locals, which
    // have to exist as long as events are sent.
    bool offered = false;
    QStringList dropped;
    AcceptFileDrops(
        &target, [&] { return offered; }, [&](const QStringList &files) { dropped = files; });
    QMimeData files, text;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt")), QUrl(QStringLiteral("https://example.com/b"))});
    text.setText(QStringLiteral("/tmp/a.txt"));
    // sendEvent returns after the widget has handled the event, so the accepted state can be read
    // at once and no real drag is needed.
    const auto enter = [&](QMimeData *data) {
        QDragEnterEvent event(QPoint(1, 1), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(enter(&files));
    offered = true;
    EXPECT_TRUE(enter(&files));
    EXPECT_FALSE(enter(&text));
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The web address in the same drop is left out and the local file still arrives, so a mixed
    // drag is taken for its local part.
    EXPECT_EQ(dropped, QStringList{QStringLiteral("/tmp/a.txt")});
}
