// SPDX-License-Identifier: GPL-3.0-or-later
// Reading the score text as a number, and rounding it for the scroll bar.

#include "ui/text_number.h"

#include <QtTest>

#include <clocale>

// The text box reads numbers the same whatever the locale; rounding goes half to even.
class TextNumberTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs textvalue() once for each row here; the column names and types must match its
    // QFETCH lines.
    void textvalue_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("digits") << "42" << 42.0;
        // Blanks are dropped even between digits, so this reads as 42 and does not stop at 4.
        QTest::newRow("blanks anywhere") << " 4\t2 " << 42.0;
        QTest::newRow("ideographic blank") << QStringLiteral("4\u30002") << 42.0;
        QTest::newRow("sign") << "-5" << -5.0;
        QTest::newRow("plus") << "+7" << 7.0;
        QTest::newRow("fraction") << "2.5" << 2.5;
        QTest::newRow("leading dot") << ".5" << 0.5;
        QTest::newRow("exponent") << "1E2" << 100.0;
        QTest::newRow("small e") << "1e2" << 100.0;
        QTest::newRow("negative exponent") << "5E-1" << 0.5;
        // An E with no digits after it is ignored and the 3 before it stands.
        QTest::newRow("exponent without digits") << "3E" << 3.0;
        QTest::newRow("stops at a letter") << "12a3" << 12.0;
        QTest::newRow("comma is no separator") << "1,5" << 1.0;
        // Text without a single digit gives 0.
        QTest::newRow("lone sign") << "-" << 0.0;
        QTest::newRow("lone dot") << "." << 0.0;
        QTest::newRow("letters") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("leading zeros") << "007" << 7.0;
    }
    void textvalue() {
        QFETCH(QString, text);
        QFETCH(double, value);
        // QCOMPARE allows doubles a relative tolerance, which shrinks to nothing at zero: the 0.0
        // rows need an exact 0.
        QCOMPARE(ui::textvalue(text), value);
    }
    // German writes the decimal point as a comma, so a reader following either Qt's or the C
    // library's locale could stop at 2.
    void textvalueIgnoresLocale() {
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German));
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QCOMPARE(ui::textvalue(QStringLiteral("2.5")), 2.5);
        // Both locales are process-wide and would otherwise carry over into later tests.
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(saved);
    }
    // A tie goes to the even neighbour: 1.5 and 2.5 both give 2, while 2.6 is no tie and gives 3.
    void roundhalfeven() {
        QCOMPARE(ui::roundhalfeven(0.5), 0);
        QCOMPARE(ui::roundhalfeven(1.5), 2);
        QCOMPARE(ui::roundhalfeven(2.5), 2);
        QCOMPARE(ui::roundhalfeven(2.6), 3);
        QCOMPARE(ui::roundhalfeven(-0.5), 0);
        QCOMPARE(ui::roundhalfeven(99.5), 100);
        QCOMPARE(ui::roundhalfeven(7.0), 7);
    }
};

QTEST_GUILESS_MAIN(TextNumberTest)
#include "text_number_test.moc"
