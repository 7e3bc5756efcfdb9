// SPDX-License-Identifier: GPL-3.0-or-later
// The editor's command line: what each form of it asks for, and what is refused.

#include "ui/startup.h"
#include "ui/words.h"

#include <QtTest>

// Feeds written-out command lines to ui::parsearguments and checks the mode, file, output, scale
// and force flag that come back, or that an error does. QtTest runs parse() once for each row of
// parse_data(), and the row's columns reach it by name through QFETCH. A row holds its whole
// command line as one string, which parse() splits into the vector the parser takes. The mode enum
// is registered as a metatype so that it can be a column.
Q_DECLARE_METATYPE(ui::Arguments::Mode)

class ArgumentsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A failure here makes QtTest skip the rows altogether.
    void initTestCase() { QVERIFY(ui::usewindowcatalog()); }
    void parse_data() {
        using Mode = ui::Arguments::Mode;
        QTest::addColumn<QString>("arguments");  // separated by |
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("file");  // "" for none
        QTest::addColumn<QString>("out");
        QTest::addColumn<double>("scale");
        // When true, only the mode and the presence of an error are compared; the row's file, out
        // and scale are then never looked at.
        QTest::addColumn<bool>("refused");
        QTest::newRow("nothing") << "<none>" << Mode::window << ""
                                 << "" << 1.0 << false;
        QTest::newRow("a book") << "friend.lib" << Mode::window << "friend.lib"
                                << "" << 1.0 << false;
        QTest::newRow("the launcher with a file")
            << "--book-folder|/home/me/b.lib" << Mode::window << "/home/me/b.lib"
            << "" << 1.0 << false;
        // A bare -- ends the options, so what follows is a file name even with leading dashes.
        QTest::newRow("a book named like an option")
            << "--|--book.lib" << Mode::window << "--book.lib"
            << "" << 1.0 << false;
        // Without --help both the unknown option and the second book would be refused.
        QTest::newRow("help wins") << "--bogus|a|b|--help" << Mode::help << ""
                                   << "" << 1.0 << false;
        QTest::newRow("-h") << "-h" << Mode::help << ""
                            << "" << 1.0 << false;
        QTest::newRow("version") << "x.lib|--version" << Mode::version << ""
                                 << "" << 1.0 << false;
        // Only | separates arguments, so "h8 i9" arrives as one argument, the moves.
        QTest::newRow("a picture") << "--picture|h8 i9|p.png" << Mode::picture << ""
                                   << "p.png" << 1.0 << false;
        // After the moves, the first plain argument is OUT and the second the book, even with an
        // option in between.
        QTest::newRow("a picture of a book, scaled")
            << "--picture|h8|--scale|1.5|p.svg|b.lib" << Mode::picture << "b.lib"
            << "p.svg" << 1.5 << false;
        // The scale comes before --picture here, so whether it is allowed can't be decided until
        // later arguments are read.
        QTest::newRow("--scale=") << "--scale=3|--picture|h8|p.png" << Mode::picture << ""
                                  << "p.png" << 3.0 << false;
        QTest::newRow("two books") << "a.lib|b.lib" << Mode::window << ""
                                   << "" << 1.0 << true;
        QTest::newRow("an unknown option") << "--bogus" << Mode::window << ""
                                           << "" << 1.0 << true;
        QTest::newRow("a picture without OUT") << "--picture|h8" << Mode::picture << ""
                                               << "" << 1.0 << true;
        // The mode stays window when the moves are missing, but is already picture when only OUT
        // is.
        QTest::newRow("a picture without moves") << "--picture" << Mode::window << ""
                                                 << "" << 1.0 << true;
        // Both ends of the range 0.5 to 8 are accepted; 8.01 and 0.49 are not.
        QTest::newRow("the largest scale") << "--picture|h8|p.png|--scale|8" << Mode::picture << ""
                                           << "p.png" << 8.0 << false;
        QTest::newRow("the smallest scale")
            << "--picture|h8|p.png|--scale=0.5" << Mode::picture << ""
            << "p.png" << 0.5 << false;
        QTest::newRow("a scale too large") << "--picture|h8|p.png|--scale|9" << Mode::picture << ""
                                           << "p.png" << 1.0 << true;
        QTest::newRow("a scale just too large")
            << "--picture|h8|p.png|--scale|8.01" << Mode::picture << ""
            << "p.png" << 1.0 << true;
        QTest::newRow("a scale just too small")
            << "--picture|h8|p.png|--scale|0.49" << Mode::picture << ""
            << "p.png" << 1.0 << true;
        QTest::newRow("a picture forced") << "--picture|h8|--force|p.png" << Mode::picture << ""
                                          << "p.png" << 1.0 << false;
        QTest::newRow("--force without a picture") << "--force|a.lib" << Mode::window << ""
                                                   << "" << 1.0 << true;
        // Reading only the leading digits would give 2, which is in range; the whole argument has
        // to be a number.
        QTest::newRow("a scale that is no number")
            << "--picture|h8|p.png|--scale|2x" << Mode::picture << ""
            << "p.png" << 1.0 << true;
        QTest::newRow("a scale without a picture") << "--scale|2" << Mode::window << ""
                                                   << "" << 2.0 << true;
        QTest::newRow("a picture in the book folder")
            << "--book-folder|--picture|h8|p.png" << Mode::picture << ""
            << "p.png" << 1.0 << true;
        // Splitting "" yields one empty argument, not zero arguments.
        QTest::newRow("an empty name") << "" << Mode::window << ""
                                       << "" << 1.0 << true;
    }
    void parse() {
        QFETCH(QString, arguments);
        QFETCH(ui::Arguments::Mode, mode);
        QFETCH(QString, file);
        QFETCH(QString, out);
        QFETCH(double, scale);
        QFETCH(bool, refused);
        std::vector<std::string> given;
        // No arguments at all needs this marker, since an empty string already stands for one
        // empty argument.
        if (arguments != QStringLiteral("<none>"))
            for (const QString& a : arguments.split(u'|'))
                given.push_back(a.toStdString());
        const ui::Arguments a = ui::parsearguments(given);
        // Compared before the early return, so refused rows check their mode too.
        QCOMPARE(a.mode, mode);
        QCOMPARE(!a.error.empty(), refused);
        if (refused)
            return;
        // QString compares null and empty as equal, so a missing file matches the "" in the table.
        QCOMPARE(a.file ? QString::fromStdString(a.file->string()) : QString(), file);
        QCOMPARE(QString::fromStdString(a.out.string()), out);
        QCOMPARE(a.scale, scale);
        // There is no column for force: the expected value is whether the row's text contains
        // --force.
        QCOMPARE(a.force, arguments.contains(QStringLiteral("--force")));
    }
};

// Runs with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(ArgumentsTest)
#include "arguments_test.moc"
