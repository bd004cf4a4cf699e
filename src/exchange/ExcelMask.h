#pragma once
#include <QList>
#include <QString>
#include <array>
#include <optional>

// An Excel number-format text ("#,##0.00", "d-mmm-yy", "0.00;[RED]-0.00")
// parsed into up to four sections of format tokens. The workbook reader asks
// one question of it: does the format show dates or times?

// Token codes.
enum ExcelMaskCode : quint8 {
    emLiteralChar = 1,
    emLiteralText = 2,
    emDigitHash = 3,      // #
    emDigitQuestion = 4,  // ?
    emDigitZero = 5,      // 0
    emYear2 = 6,          // y, yy
    emYear4 = 7,          // yyy...
    emMonth = 8,          // m
    emMonth2 = 9,         // mm
    emMonthShort = 10,    // mmm
    emMonthLong = 11,     // mmmm
    emMonthLetter = 12,   // mmmmm...
    emDay = 13,           // d
    emDay2 = 14,          // dd
    emDayShort = 15,      // ddd
    emDayLong = 16,       // dddd...
    emHour = 17,          // h
    emHour2 = 18,         // hh...
    emHour12 = 19,        // h before an AM/PM marker
    emHour12_2 = 20,      // hh before an AM/PM marker
    emElapsedHours = 21,  // [h]
    emMinute = 22,        // m after an hour or before seconds
    emMinute2 = 23,       // mm after an hour or before seconds
    emElapsedMinutes = 24, // [m]
    emSecond = 25,        // s
    emSecond2 = 26,       // ss...
    emElapsedSeconds = 27, // [s]
    emAmPmUpper = 28,     // AM/PM
    emAmPmLower = 29,     // am/pm
    emAP = 30,            // a/p
    emDecimalPoint = 31,  // .
    emPercent = 32,       // %
    emNumberStart = 33,   // inserted before the first digit placeholder or decimal point
};

// Section flags.
enum : quint8 {
    emfThousands = 0x01,
    emfDecimal = 0x02,
    emfPercent = 0x04,
    emfDateTime = 0x10,
    emfThirdSection = 0x20,
};

// Colours a section can name, as palette indexes of the workbook.
enum ExcelMaskColor : int {
    emcNone = 0,
    emcBlack = 8,
    emcWhite = 9,
    emcRed = 10,
    emcGreen = 11,
    emcBlue = 12,
    emcYellow = 13,
    emcMagenta = 14,
    emcCyan = 15,
};

struct ExcelMaskToken {
    quint8 Code = 0;
    QString Text;   // the character or text of a literal token
};

struct ExcelMaskSection {
    QList<ExcelMaskToken> Tokens;
    quint8 Flags = 0;
    int Color = emcNone;
    int DecimalPlaces = 0;      // digit placeholders after the decimal point
    int DecimalPointPos = -1;   // index of the decimal-point token in Tokens
    int ThousandScale = 0;      // separators after the last digit placeholder, at most 4
};

class ExcelMask {
public:
    ExcelMask() = default;
    explicit ExcelMask(const QString &mask) { SetMask(mask); }

    const QString &Mask() const { return m_mask; }
    // Parses the text; raises EExcelError for a text of 256 or more characters
    // (the previous sections are gone by then).
    void SetMask(const QString &mask);

    // The format index of the FORMAT record the mask came from.
    int FormatIndex = -1;

    // Section 0 positive, 1 negative, 2 zero, 3 text; nullptr when absent.
    const ExcelMaskSection *Section(int index) const;
    int SectionCount() const;   // sections present

    bool IsDateFormat() const;

private:
    QString m_mask;
    std::array<std::optional<ExcelMaskSection>, 4> m_sections;
};
