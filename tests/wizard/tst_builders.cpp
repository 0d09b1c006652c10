// The wizard's pure builders: font format text, alt-text tokens, the colour
// dialog's options word, custom colours and palette file.
#include "presentations/FrmWizard.h"
#include "presentations/WizardDialogs.h"
#include "presentations/WizardLogic.h"

#include <QComboBox>

#include <QTemporaryDir>
#include <QtTest>

// Checks the wizard's text, list, palette and file helpers by calling them directly and comparing
// exact results, with no wizard window opened. Qt Test runs the private slots in turn; a slot
// whose name ends in _data fills a table, and the slot of the same name without the suffix runs
// once per row, fetching columns by name. Each test builds its own inputs, so none depends on
// another having run. Several expected strings pin spacing and letter case exactly, so a
// harmless-looking change to the builders' output fails here.
class TestWizardBuilders : public QObject {
    Q_OBJECT
private slots:
    void fontFormat_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("font");
        QTest::addColumn<bool>("bold");
        QTest::addColumn<QString>("expected");
        // The description after the caret takes the size and colour passed as arguments, while the
        // markup before it gets #000000 when the body names no colour.
        const QString d = QStringLiteral("^Name=%1 size=10 color=#FF0000");
        QTest::newRow("no formatting") << "<P>Quisp</P>" << "Arial" << false
                                       << "<font color=#000000 face=Arial>quisp</font>" + d.arg("Arial");
        QTest::newRow("bold only") << "<STRONG>Quisp</STRONG>" << "Arial" << true
                                   << "<font color=#000000 face=Arial><strong>quisp</strong></font>" + d.arg("Arial") +
                                          " Bold=True";
        // The doubled blanks are part of the expected text, and the face is lower case because it
        // comes from the lowered body, not from the font argument.
        QTest::newRow("font tag without colour")
            << "<FONT face=Arial>Quisp</FONT>" << "Arial" << false
            << "<font  color=#000000  face=arial>quisp</font>" + d.arg("Arial");
        // A colour already in the body stays, and the paragraph tags and the trailing line break
        // go.
        QTest::newRow("font tag with colour kept")
            << "<p><font color=#ff0000 face=arial>Quisp</font></p>\r\n" << "Arial" << false
            << "<font color=#ff0000 face=arial>quisp</font>" + d.arg("Arial");
        // Only the face attribute is quoted; the description carries the same name bare.
        QTest::newRow("name with blanks quoted") << "Quisp" << "Times New Roman" << false
                                                 << "<font color=#000000 face='Times New Roman'>quisp</font>" +
                                                        d.arg("Times New Roman");
    }
    void fontFormat()
    {
        QFETCH(QString, body);
        QFETCH(QString, font);
        QFETCH(bool, bold);
        QFETCH(QString, expected);
        QCOMPARE(Wizard::BuildFontFormat(body, font, "10", "#FF0000", bold), expected);
        QCOMPARE(Wizard::FontFormatDescription(expected), expected.mid(expected.indexOf('^') + 1));
    }

    void fontChoice()
    {
        QFont f(QStringLiteral("Times New Roman"), 12);
        f.setBold(true);
        const QString format = Wizard::FontFormatFromChoice(f, QColor(0x21, 0x96, 0xBD));
        // Here the quoted face is lowered too, and 12 points become HTML size 3. The colour is
        // lower case in the markup but upper case in the description.
        QVERIFY2(format.startsWith("<font face='times new roman' size=3 color=#2196bd><strong>quisp</strong></font>^"),
                 qPrintable(format));
        QVERIFY(format.endsWith(" size=12 color=#2196BD Bold=True"));
        QCOMPARE(format.count("quisp"), 1);
        // Stored texts keep their form; the description is what follows the first caret.
        QCOMPARE(Wizard::FontFormatDescription("a^b^c"), QString("b^c"));
        // Without a caret the whole text counts as the description.
        QCOMPARE(Wizard::FontFormatDescription("plain"), QString("plain"));
    }

    void altTextTokens_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("token");
        // The positions are list indexes, with -1 where loading the token must select nothing in
        // that list.
        QTest::addColumn<int>("shortPos");
        QTest::addColumn<int>("longPos");
        QTest::newRow("cat+code") << "Category + Code" << "xxCatCodexx" << 0 << 3;
        QTest::newRow("cat+name") << "Category + Name" << "xxCatNamexx" << 1 << 4;
        QTest::newRow("category") << "Category" << "xxCatxx" << -1 << 0;
        QTest::newRow("code") << "Code" << "xxCodexx" << -1 << 1;
        QTest::newRow("name") << "Name" << "xxNamexx" << -1 << 2;
        QTest::newRow("user") << "User Defined" << "xxUDxx" << -1 << -1;
        QTest::newRow("none") << "" << "xxUDxx" << -1 << -1;
    }
    void altTextTokens()
    {
        QFETCH(QString, item);
        QFETCH(QString, token);
        QFETCH(int, shortPos);
        QFETCH(int, longPos);
        QComboBox shortList, longList;
        shortList.addItems(Wizard::ShortAltItems());
        longList.addItems(Wizard::LongAltItems());
        // Saving: the token of the item chosen in either list.
        longList.setCurrentIndex(longList.findText(item));
        QCOMPARE(FrmWizard::SetAltText(&longList), token);
        if (Wizard::ShortAltItems().contains(item)) {
            shortList.setCurrentIndex(shortList.findText(item));
            QCOMPARE(FrmWizard::SetAltText(&shortList), token);
        }
        // Loading: a token the list offers selects its item; anything else
        // leaves the list as it was.
        shortList.setCurrentIndex(-1);
        // Index 5 lies past the positions 0 to 4 that the rows expect, so a list wrongly changed
        // by an unknown token shows up.
        longList.setCurrentIndex(5);
        QCOMPARE(FrmWizard::GetAltText(&shortList, token, false), shortPos >= 0);
        QCOMPARE(FrmWizard::GetAltText(&longList, token, true), longPos >= 0);
        QCOMPARE(shortList.currentIndex(), shortPos);
        QCOMPARE(longList.currentIndex(), longPos >= 0 ? longPos : 5);
        if (shortPos >= 0)
            QCOMPARE(Wizard::ShortAltItems().at(shortPos), item);
        if (longPos >= 0)
            QCOMPARE(Wizard::LongAltItems().at(longPos), item);
        QVERIFY(!FrmWizard::GetAltText(&longList, QStringLiteral("my own title"), true));
    }

    void optionsWordAndPalette()
    {
        Wizard::PickerChoices c;   // the dialog's start: saturation, negative and extra system colours
        QCOMPARE(Wizard::PickerOptionsWord(c), 0x1000 | 0x80 | 0x100 | 0x200);
        // Starts again from the defaults so that only the choices set below differ from them.
        c = {};
        c.negativeSystem = c.extraSystem = false;
        c.webSort = 2;   // by lightness: no bit
        c.border3D = c.noWeb = c.noAutoSelect = c.replacePalette = true;
        QCOMPARE(Wizard::PickerOptionsWord(c), 0x1000 | 0x1 | 0x4 | 0x10 | 0x400);
        c.lockedChoice = true;
        // A locked choice sets bit 15 and every bit above it; the cast lets the mask be compared
        // without a sign.
        QCOMPARE(unsigned(Wizard::PickerOptionsWord(c)) & 0xFFFF8000u, 0xFFFF8000u);

        QList<int> safe{1, 2, 3};
        // The three entries already in the list must be replaced, not added to: 6 levels in 3
        // channels give 216 colours.
        frmSample::FillWebSafePalette(safe);
        QCOMPARE(safe.size(), 216);
        QCOMPARE(safe.at(0), 0);
        // The high byte changes fastest, in steps of 51, so entry 1 is 0x330000. The low byte
        // changes slowest: entry 36 (6 * 6) is its first step, and entry 215 has all three at 5 *
        // 51 = 255.
        QCOMPARE(safe.at(1), 51 * 65536);
        QCOMPARE(safe.at(215), 0xFFFFFF);
        QCOMPARE(safe.at(36), 51);

        const QVariantList four = Wizard::CustomColorList(false, false, false, safe, {});
        // The cast keeps the first value an int, as 0x80000000 would otherwise be unsigned and
        // make a variant of another type.
        QCOMPARE(four, (QVariantList{int(0x80000000u), 0x00FF901E, 0x000B86B8, 0x0087B8DE}));
        const QVariantList web = Wizard::CustomColorList(false, true, false, safe, QByteArray("xxxx"));
        // The palette travels as one nested list in the first entry, not spread over the outer
        // one, and the bytes passed in are left out with these flags.
        QCOMPARE(web.at(0).value<QList<int>>(), safe);
        QVERIFY(web.at(1).toByteArray().isEmpty());
        const QVariantList none = Wizard::CustomColorList(true, false, false, safe, {});
        QVERIFY(none.at(0).value<QList<int>>().isEmpty());
    }

    void paletteFileCapped()
    {
        QTemporaryDir dir;
        QFile big(dir.filePath("big.bin"));
        QVERIFY(big.open(QIODevice::WriteOnly));
        // 20003 bytes: more colours than the cap allows, plus 3 bytes that make no whole four-byte
        // colour. The read still succeeds, cut to the cap.
        big.write(QByteArray(5000 * 4 + 3, '\x11'));
        big.close();
        QByteArray bytes;
        QString error;
        QVERIFY(Wizard::ReadPaletteFile(big.fileName(), bytes, error));
        QCOMPARE(bytes.size(), Wizard::MaxPaletteColors * 4);
        QFile empty(dir.filePath("empty.bin"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        QVERIFY(!Wizard::ReadPaletteFile(empty.fileName(), bytes, error));
        QVERIFY(!error.isEmpty());
        // The error text still holds the empty file's message here, so only the return value tells
        // anything.
        QVERIFY(!Wizard::ReadPaletteFile(dir.filePath("missing.bin"), bytes, error));
    }
};

// The combo boxes in altTextTokens need the application object this macro creates. The moc file is
// included below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestWizardBuilders)
#include "tst_builders.moc"
