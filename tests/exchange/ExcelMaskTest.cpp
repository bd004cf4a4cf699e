/*
 * Checks how a number format text is parsed into sections of tokens, and the values kept with
 * them: flags, decimals, scale and colour. Each section is turned into a short readable string by
 * Describe, so a table row can state the expected tokens as text. The table covers single formats
 * by their first section, and the later tests cover colours, absent sections and the length limit.
 */
#include "TestUtil.h"
#include "exchange/ExcelCommon.h"
#include "exchange/ExcelMask.h"

namespace {

// The tokens of a section in a readable form: literals as 'c' or "text",
// placeholders # ? 0, date parts as in the format, minutes n/nn, 12-hour
// hours h12/hh12, elapsed parts in brackets, ^ for the start of the number.
QString Describe(const ExcelMaskSection *s)
{
    // An empty section is a null pointer, not a section without tokens, so the two read
    // differently in a failure message.
    if (!s)
        return QStringLiteral("<absent>");
    // Indexed by the numeric token code, so the order must follow the codes exactly. A code
    // inserted among them needs its name at the same place, or the names after it shift. Codes
    // past the end are shown as "?" with their number.
    static const char *const names[] = {"",     "",      "",    "#",    "?",    "0",     "y",     "yyy",   "m",
                                        "mm",   "mmm",   "mmmm", "mmmmm", "d",    "dd",    "ddd",   "dddd",
                                        "h",    "hh",    "h12", "hh12", "[h]",  "n",     "nn",    "[m]",
                                        "s",    "ss",    "[s]", "AM/PM", "am/pm", "a/p",  ".",     "%",    "^"};
    QStringList out;
    for (const ExcelMaskToken &t : s->Tokens) {
        if (t.Code == emLiteralChar)
            out << QLatin1Char('\'') + t.Text + QLatin1Char('\'');
        else if (t.Code == emLiteralText)
            out << QLatin1Char('"') + t.Text + QLatin1Char('"');
        else if (t.Code < sizeof names / sizeof names[0])
            out << QString::fromLatin1(names[t.Code]);
        else
            out << QStringLiteral("?%1").arg(t.Code);
    }
    return out.join(QLatin1Char(' '));
}

struct MaskCase {
    const char *format;
    bool isDate;
    int sections;
    const char *tokens;   // section 0
    int flags;            // section 0
    int decimals;
    int decimalPos;
    int scale;
};

// An m next to hours or seconds means minutes, so "mm:ss" starts with nn while "dd/mm/yyyy" keeps
// mm. Date letters count only in lower case: "DD/MM/YYYY" is plain text. An hour becomes h12 only
// with a valid marker, which "A/P" in capitals is not. Text after an unclosed quote is lost. Of
// the five parts in "0;-0;;@;ignored", the empty third and the fifth do not count, which leaves 3.
const MaskCase kCases[] = {
    {"General", false, 1, "'G' 'e' 'n' 'e' 'r' 'a' 'l'", 0, 0, -1, 0},
    {"0.00", false, 1, "^ 0 . 0 0", emfDecimal, 2, 2, 0},
    {"#,##0", false, 1, "^ # # # 0", emfThousands, 0, -1, 0},
    {"#,##0;(#,##0)", false, 2, "^ # # # 0", emfThousands, 0, -1, 0},
    {"0.0%", false, 1, "^ 0 . 0 %", emfDecimal | emfPercent, 1, 2, 0},
    {"#,##0.00,,", false, 1, "^ # # # 0 . 0 0", emfThousands | emfDecimal, 2, 5, 2},
    {"0,,,,,,", false, 1, "^ 0", emfThousands, 0, -1, 4},
    {".??", false, 1, "^ . ? ?", emfDecimal, 0, 1, 0},
    {"dd/mm/yyyy", true, 1, "dd '/' mm '/' yyy", emfDateTime, 0, -1, 0},
    {"d-mmm-yy", true, 1, "d '-' mmm '-' y", emfDateTime, 0, -1, 0},
    {"mmmmm dddd", true, 1, "mmmmm ' ' dddd", emfDateTime, 0, -1, 0},
    {"DD/MM/YYYY", false, 1, "'D' 'D' '/' 'M' 'M' '/' 'Y' 'Y' 'Y' 'Y'", 0, 0, -1, 0},
    {"mm:ss", true, 1, "nn ':' ss", emfDateTime, 0, -1, 0},
    {"h:mm", true, 1, "h ':' nn", emfDateTime, 0, -1, 0},
    {"h:mm AM/PM", true, 1, "h12 ':' nn ' ' AM/PM", emfDateTime, 0, -1, 0},
    {"hh:mm:ss am/pm", true, 1, "hh12 ':' nn ':' ss ' ' am/pm", emfDateTime, 0, -1, 0},
    {"h a/p", true, 1, "h12 ' ' a/p", emfDateTime, 0, -1, 0},
    {"h A/P", true, 1, "h ' ' 'A' '/' 'P'", emfDateTime, 0, -1, 0},
    {"[h]:mm:ss", true, 1, "[h] ':' nn ':' ss", emfDateTime, 0, -1, 0},
    {"[mm]", true, 1, "[m]", emfDateTime, 0, -1, 0},
    {"[ss].00", true, 1, "[s] ^ . 0 0", emfDateTime | emfDecimal, 2, 2, 0},
    {"0.00;[RED]-0.00", false, 2, "^ 0 . 0 0", emfDecimal, 2, 2, 0},
    {"\"Total: \"0", false, 1, "\"Total: \" ^ 0", 0, 0, -1, 0},
    {"\"a;b\"0", false, 1, "\"a;b\" ^ 0", 0, 0, -1, 0},
    {"\\d0_)", false, 1, "'d' ^ 0 ' '", 0, 0, -1, 0},
    {"*-0", false, 1, "'-' ^ 0", 0, 0, -1, 0},
    {"yyyy\"y\"0", false, 1, "yyy \"y\" ^ 0", 0, 0, -1, 0},
    {"0 \"unclosed", false, 1, "^ 0 ' '", 0, 0, -1, 0},
    {"[$-409]d-mmm", true, 1, "d '-' mmm", emfDateTime, 0, -1, 0},
    {";;;", false, 0, "<absent>", 0, 0, -1, 0},
    {"0;-0;;@;ignored", false, 3, "^ 0", 0, 0, -1, 0},
};

} // namespace

TEST(ExcelMask, ParsesFormatTexts)
{
    for (const MaskCase &c : kCases) {
        SCOPED_TRACE(c.format);
        const ExcelMask mask{QString::fromUtf8(c.format)};
        EXPECT_EQ(mask.IsDateFormat(), c.isDate);
        EXPECT_EQ(mask.SectionCount(), c.sections);
        EXPECT_EQ(Describe(mask.Section(0)), QString::fromUtf8(c.tokens));
        // An absent section has no values to compare, and its absence was already checked through
        // the "<absent>" text.
        if (const ExcelMaskSection *s = mask.Section(0)) {
            EXPECT_EQ(s->Flags, c.flags);
            EXPECT_EQ(s->DecimalPlaces, c.decimals);
            EXPECT_EQ(s->DecimalPointPos, c.decimalPos);
            EXPECT_EQ(s->ThousandScale, c.scale);
        }
    }
}

TEST(ExcelMask, SectionsCarryColoursAndTheThirdSectionMark)
{
    const ExcelMask mask(QStringLiteral("[Blue]0;[RED]-0;[green]\"zero\";[Magenta]@"));
    // ASSERT, because the lines below follow the section pointers and would crash on a missing
    // one.
    ASSERT_EQ(mask.SectionCount(), 4);
    EXPECT_EQ(mask.Section(0)->Color, emcBlue);
    EXPECT_EQ(mask.Section(1)->Color, emcRed);
    // The colour in brackets is stored in Color and leaves no token behind.
    EXPECT_EQ(Describe(mask.Section(1)), QStringLiteral("'-' ^ 0"));
    EXPECT_EQ(mask.Section(2)->Color, emcGreen);
    // The third section carries this flag for its position alone, as its content is only a quoted
    // text.
    EXPECT_EQ(mask.Section(2)->Flags, emfThirdSection);
    EXPECT_EQ(Describe(mask.Section(3)), QStringLiteral("'@'"));
    EXPECT_EQ(mask.Section(3)->Color, emcMagenta);

    // An empty first section leaves the format without a date meaning even
    // when a later one has dates.
    const ExcelMask later(QStringLiteral(";d/m/y"));
    EXPECT_EQ(later.Section(0), nullptr);
    EXPECT_NE(later.Section(1), nullptr);
    EXPECT_FALSE(later.IsDateFormat());
}

TEST(ExcelMask, RefusesTextsOf256CharactersAndForgetsTheOldSections)
{
    ExcelMask mask(QStringLiteral("d/m/yy"));
    ASSERT_TRUE(mask.IsDateFormat());
    // 255 characters is the longest text accepted, one less than the length that throws below.
    EXPECT_NO_THROW(mask.SetMask(QString(255, QLatin1Char('0'))));
    // Sets a date format again on purpose. After the row of zeros IsDateFormat would be false
    // anyway, and the check after the exception would prove nothing.
    mask.SetMask(QStringLiteral("d/m/yy"));
    try {
        mask.SetMask(QString(256, QLatin1Char('0')));
        FAIL() << "no error";
    } catch (const EExcelError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Format string more than 255 characters"));
    }
    EXPECT_FALSE(mask.IsDateFormat());
    // The refused text leaves the mask empty. A caller that catches the error cannot go on with
    // the earlier format.
    EXPECT_EQ(mask.SectionCount(), 0);
}
