/*
 * Pins down three conversions: text to a number with a status, a double to text, and a 16-bit
 * integer to text. Qt Test pairs each test with the function of the same name ending in _data,
 * runs that first to fill a table, then calls the test once for every row. A row carries its input
 * and the expected result, so a new case needs only a new row. The rows share no state and may run
 * in any order or alone.
 */
#include "platform/Conversions.h"

#include <QtTest>

#include <limits>

// Lets the enum be the type of a test column, which addColumn and QFETCH look up as a metatype.
Q_DECLARE_METATYPE(TextNumber::Status)

class tst_Conversions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textToNumber_data();
    void textToNumber();
    void numberToText_data();
    void numberToText();
    void integerToText_data();
    void integerToText();
};

using Status = TextNumber::Status;

// Where the status is not Ok, the 0.0 only fills the column: the test does not compare it.
void tst_Conversions::textToNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Status>("status");
    QTest::addColumn<double>("value");

    QTest::addRow("plain integer") << "25" << Status::Ok << 25.0;
    QTest::addRow("zero") << "0" << Status::Ok << 0.0;
    QTest::addRow("blanks around") << " \t6 " << Status::Ok << 6.0;
    QTest::addRow("plus sign") << "+6" << Status::Ok << 6.0;
    QTest::addRow("minus sign") << "-2" << Status::Ok << -2.0;
    QTest::addRow("fraction") << "2.5" << Status::Ok << 2.5;
    QTest::addRow("fraction without integer part") << ".5" << Status::Ok << 0.5;
    QTest::addRow("point without fraction") << "5." << Status::Ok << 5.0;
    QTest::addRow("exponent") << "1e6" << Status::Ok << 1e6;
    QTest::addRow("exponent with sign") << "25E-1" << Status::Ok << 2.5;
    QTest::addRow("largest double")
        << "1.7976931348623157e308" << Status::Ok << std::numeric_limits<double>::max();
    // Too small is not an error: 1e-400 lies below the smallest subnormal double, about 4.9e-324,
    // and reads as 0 with Ok, while too large is OutOfRange.
    QTest::addRow("underflow reads as 0") << "1e-400" << Status::Ok << 0.0;
    // Length alone must not count as overflow: these 301 characters are worth 7, the 10000 nines
    // below are not.
    QTest::addRow("many leading zeros") << QString(300, u'0') + "7" << Status::Ok << 7.0;
    QTest::addRow("beyond the double range") << "1e400" << Status::OutOfRange << 0.0;
    QTest::addRow("beyond the double range, negative") << "-1e400" << Status::OutOfRange << 0.0;
    QTest::addRow("just beyond the largest double") << "1.8e308" << Status::OutOfRange << 0.0;
    QTest::addRow("10000 digits") << QString(10000, u'9') << Status::OutOfRange << 0.0;
    QTest::addRow("huge exponent") << "1e99999999999999999999" << Status::OutOfRange << 0.0;
    QTest::addRow("huge negative exponent") << "1e-99999999999999999999" << Status::Ok << 0.0;
    // Neither part decides alone: 0.001e312 is 1e309, above the largest double of about 1.8e308,
    // though its first digit stands three places after the point.
    QTest::addRow("small mantissa, big exponent") << "0.001e312" << Status::OutOfRange << 0.0;
    // Exponents beyond any integer type: read far enough to tell overflow from underflow, no
    // further, so that no count wraps round into the other sign.
    QTest::addRow("exponent 2^64 - 1") << "1e18446744073709551615" << Status::OutOfRange << 0.0;
    // Wrapped in 64 bits, this exponent would become +1 and the text read as 10; the one above
    // would become -1 and read as 0.1.
    QTest::addRow("exponent -(2^64 - 1)") << "1e-18446744073709551615" << Status::Ok << 0.0;

    // strtod would take "nan", "inf" and "0x10", and would stop quietly before the rest of "6x".
    // The last entry is a no-break space before a 6, refused although a blank or a tab there is
    // accepted.
    const QStringList refused {"", " ", "\t", "abc", "nan", "NaN", "inf", "-inf", "0x10", "1,5",
        "1e", "1e+", ".", "+", "-", "--1", "+-1", "6 6", "6x", "x6", "d6", "D25", "1..2", "e5",
        "1e5.5", "1 e5", "\u00a06"};
    for (const QString &text : refused)
        QTest::addRow("refuses \"%s\"", qPrintable(text)) << text << Status::NotANumber << 0.0;
    QTest::addRow("refuses Arabic-Indic digits")
        << QString::fromUtf16(u"\u0663") << Status::NotANumber << 0.0;
    QTest::addRow("refuses fullwidth digits")
        << QString::fromUtf16(u"\uff16") << Status::NotANumber << 0.0;
    // Its low byte is the digit 6: a reading that keeps only the low byte would take it for one.
    QTest::addRow("refuses U+0136, Latin capital K with cedilla")
        << QString::fromUtf16(u"\u0136") << Status::NotANumber << 0.0;
    // The length of 3 is needed: without it fromUtf16 stops at the NUL and the row would test a
    // plain "6".
    QTest::addRow("refuses an embedded NUL")
        << QString::fromUtf16(u"6\u00006", 3) << Status::NotANumber << 0.0;
}

void tst_Conversions::textToNumber()
{
    QFETCH(QString, text);
    QFETCH(Status, status);
    QFETCH(double, value);
    const TextNumber number = conversions::textToNumber(text);
    QCOMPARE(number.status, status);
    // QCOMPARE allows doubles a relative difference of about 1e-12, so these rows do not check the
    // last bits.
    if (status == Status::Ok)
        QCOMPARE(number.value, value);
}

// Whole numbers are written in full up to 2^53 either way. Beyond it come 15 significant digits
// and an exponent: 9007199254740994 loses its last digit, and 123456789012345678901 rounds up to
// end in 346.
void tst_Conversions::numberToText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::addRow("zero") << 0.0 << "0";
    QTest::addRow("negative zero") << -0.0 << "0";
    QTest::addRow("small") << 37.0 << "37";
    QTest::addRow("negative") << -2.0 << "-2";
    QTest::addRow("twelve digits") << 123456789012.0 << "123456789012";
    QTest::addRow("2^53") << 9007199254740992.0 << "9007199254740992";
    QTest::addRow("-2^53") << -9007199254740992.0 << "-9007199254740992";
    QTest::addRow("above 2^53") << 9007199254740994.0 << "9.00719925474099E+15";
    QTest::addRow("below -2^53") << -9007199254740994.0 << "-9.00719925474099E+15";
    QTest::addRow("15 significant digits") << 123456789012345678901.0 << "1.23456789012346E+20";
    QTest::addRow("round power of ten") << 1e20 << "1E+20";
    QTest::addRow("negative round power of ten") << -1e20 << "-1E+20";
    QTest::addRow("largest double")
        << std::numeric_limits<double>::max() << "1.79769313486232E+308";
    QTest::addRow("lowest double")
        << std::numeric_limits<double>::lowest() << "-1.79769313486232E+308";
    QTest::addRow("not whole") << 2.5 << "2.5";
}

void tst_Conversions::numberToText()
{
    QFETCH(double, value);
    // QTEST fetches the expected "text" column itself, so only the input needs a QFETCH.
    QTEST(conversions::numberToText(value), "text");
}

void tst_Conversions::integerToText_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::addRow("0") << 0 << "0";
    QTest::addRow("4") << 4 << "4";
    QTest::addRow("100") << 100 << "100";
    QTest::addRow("largest") << 32767 << "32767";
}

void tst_Conversions::integerToText()
{
    QFETCH(int, value);
    // The column is an int, so a row must stay within 16 bits: 32767 is the largest value the cast
    // keeps.
    QTEST(conversions::integerToText(std::int16_t(value)), "text");
}

QTEST_GUILESS_MAIN(tst_Conversions)
#include "tst_conversions.moc"
