// The product editor: loading, validation messages, the save with its files,
// and the companion windows' file handling.
#include "ProductFixture.h"
#include "PinnedLocale.h"
#include "../support/NumberLocales.h"
#include "../support/TextFit.h"

#include "catalogue/FrmBSD.h"
#include "catalogue/FrmUnit.h"
#include "catalogue/ProductUpkeep.h"
#include "catalogue/frmMoreImgs.h"
#include "catalogue/frmNewItem.h"
#include "core/SharedState.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileSystemModel>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTableView>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QTreeWidget>
#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>

#include <memory>

// Runs the product editor and its companion windows against a temporary database and data folder,
// then checks boxes, recorded prompts, table rows and files. The usual path is to insert product
// dc1, load it through Editor, change boxes, call or click Save, and read unloaded() to learn
// whether the save was accepted. Program options, the current product id and the default locale
// are shared globals, set before a window is built. Scripted answers are likewise queued before
// the action that asks. Inner blocks destroy one window before the next opens, so a reopened
// editor shows what was stored.
class TestEditor : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void loadShowsTheRow();
    void validationMessages_data();
    void validationMessages();
    void saveWritesTheRowAndItsCopies();
    void cancelWritesNothing();
    void cancelledDialogsChangeNothing();
    void storedNegativeLumpSumAndUnknownUnitDoNotBlock();
    void replacingTheGraphic();
    void failedReplacementKeepsTheOldFiles();
    void specialThumbnailAndMapPicture();
    void classifiedCustomers();
    void volumeBoxes_data();
    void volumeBoxes();
    void costGrids();
    void typedNumbers_data();
    void typedNumbers();
    void numberBoxesRoundTrip_data();
    void numberBoxesRoundTrip();
    void decimalsBeyondCents_data();
    void decimalsBeyondCents();
    void priceBoxShowsTheLargestPrice_data();
    void priceBoxShowsTheLargestPrice();
    void storedWeightSurvivesAPriceChange();
    void multiLineTextsKeepTheirLineEnds_data();
    void multiLineTextsKeepTheirLineEnds();
    void emptyNotesStoreOnlyWhatIsTyped_data();
    void emptyNotesStoreOnlyWhatIsTyped();
    void storedNotesSurviveASave_data();
    void storedNotesSurviveASave();
    void hiddenTabsUnreachable_data();
    void hiddenTabsUnreachable();
    void tabLeavesMultiLineBoxes_data();
    void tabLeavesMultiLineBoxes();
    void fixedBorderAndVolumeCaptions_data();
    void fixedBorderAndVolumeCaptions();

    void closeoutNamesAndPattern_data();
    void closeoutNamesAndPattern();
    void closeoutAddListAndDelete();
    void closeoutPngAndKeyboardFolderChoice();
    void multimediaCopies();
    void multimediaValidationAndDelete();
};

namespace {

// Opens the editor on one product without showing it. The window is owned here and destroyed with
// this object, so pointers returned by box() and text() must not outlive it.
struct Editor {
    explicit Editor(const QString& id)
    {
        // Form_Load takes no argument and finds its product through this shared id, so the id must
        // be set before the load.
        CurrentProductId = id;
        window = std::make_unique<frmNewItem>();
        // The flag is set before loading and is cleared again when the editor is cancelled, which
        // cancelWritesNothing checks.
        window->EdRs = true;
        window->Form_Load();
    }
    QLineEdit* box(const char* name) { return window->ctl<QLineEdit>(QString::fromLatin1(name)); }
    QTextEdit* text(const char* name) { return window->ctl<QTextEdit>(QString::fromLatin1(name)); }
    std::unique_ptr<frmNewItem> window;
};

// Inserts product dc1 and the units 1 and 2 it can refer to. The net price fits the other two, 100
// - 10 = 90. The stored volumes do not fit the 50 x 40 x 30 size, so a volume that was recomputed
// can be told from one that was just loaded.
void addStandardProduct(ProductFixture& f, const QVariantMap& extra = {})
{
    const int kg = f.addUnit("Kg", 1);
    f.addUnit("Lb", 2);
    QVariantMap c{{"ItemCode", "A1"}, {"ItemName", "Chair"}, {"ItemUnit", kg}, {"MainPrice", 100}, {"Discount", 10},
                  {"PriceInd", 90}, {"PictFileName", "dc1.jpg"}, {"OFileName", "dc1.jpg"}, {"ItemL", 50}, {"ItemW", 40},
                  {"ItemH", 30}, {"CBM", "9.9900"}, {"CBF", 1.5}, {"itemactive", -1}};
    // QVariantMap::insert replaces the value of an existing key, so an extra column overrides the
    // standard one.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        c.insert(it.key(), it.value());
    // Tests that read tblPictures without a WHERE clause depend on this being the sole product.
    f.addProduct("dc1", c);
}

}  // namespace

// The texts below are written as a C desktop shows them.
void TestEditor::initTestCase()
{
    // Slots that need another locale switch the default themselves and put it back, so this
    // setting remains the baseline for the others.
    PinCLocale();
}

void TestEditor::loadShowsTheRow()
{
    ProductFixture f;
    // The option has to be set before the editor loads, since loading writes the unit into the
    // size captions.
    DimensionUnit = 1;
    // The row mixes a null, an empty text and a unit id that has no unit row, because the editor
    // shows each of them differently.
    addStandardProduct(f, {{"Briefnote", QVariant()}, {"ItemUnit", 77}, {"ProductFullPageDetail", ""},
                           {"ImgMapFName", "dc1.png"}, {"OImgMapFName", "/src/map.png"}});
    Editor e("dc1");
    QCOMPARE(e.window->windowTitle(), QString("Catalog Product Contents - A1"));
    QCOMPARE(e.box("TxtCode")->text(), QString("A1"));
    QCOMPARE(e.window->ctl<QComboBox>("CmbUnit")->currentIndex(), -1);   // unit 77 is not in the list
    QCOMPARE(e.window->ctl<QComboBox>("CmbUnit")->count(), 2);
    // A null note is shown as one blank, whereas the empty text checked next stays empty. Code
    // that reads these boxes has to treat a lone blank as no text.
    QCOMPARE(e.text("TxBriefNote")->toPlainText(), QString(" "));
    QCOMPARE(e.box("TxtProductFullPageDetail")->text(), QString());
    QCOMPARE(e.box("TxtAdditionalThumbPath")->text(), QString(" "));
    QCOMPARE(e.window->ctl<QLabel>("LblLen")->text(), QString("Length(Inches)"));
    // Recomputing 50 x 40 x 30 inches would show 0.98, so 9.99 proves that loading leaves stored
    // volumes alone. The trailing zeros of "9.9900" are not shown.
    QCOMPARE(e.box("NumCBM")->text(), QString("9.99"));   // stored volumes as stored
    QCOMPARE(e.box("NEOriginalPrice")->text(), QString("100.00"));
    QCOMPARE(e.box("NEDiscount")->text(), QString("10.00"));
    // The box shows the path the map picture came from, while MapFileName holds the name of the
    // copy in the data folder.
    QCOMPARE(e.box("txtImgMap")->text(), QString("/src/map.png"));
    QCOMPARE(e.window->MapFileName, QString("dc1.png"));
    // Filling the price boxes during the load must not count as a price change by the user.
    QVERIFY(!e.window->PricesChanged());
    auto* tabs = e.window->ctl<QTabWidget>("SSIndexTab1");
    // Tabs 1 and 3 are hidden. The cost sheet boxes on tab 3 still exist and are saved, which is
    // why TypeNumber has a separate way to fill boxes that cannot be reached.
    QVERIFY(!tabs->isTabVisible(1) && !tabs->isTabVisible(3));
    QCOMPARE(tabs->currentIndex(), 0);

    // An id without a row: the caption ends after the dash and the boxes keep their design values.
    Editor none("dc404");
    QCOMPARE(none.window->windowTitle(), QString("Catalog Product Contents - "));
    QCOMPARE(none.box("TxtName")->text(), QString(" "));
}

// An empty message means that the save must go through. Otherwise the text is the exact prompt
// expected, including its CR LF line break.
void TestEditor::validationMessages_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("codeEditable");
    QTest::addColumn<QString>("message");
    QTest::newRow("blank code") << "   " << "Chair" << true
                                << "Please fill the unique item code, this is compulsory input details\r\n"
                                   "Which application requires for each input image";
    // The other product carries "B2", so the comparison of codes ignores case.
    QTest::newRow("duplicate code in other case") << "b2" << "Chair" << true
                                                  << "you can not have duplicate code item assigned.\r\n"
                                                     "Please refill the item code";
    // With code editing switched off the duplicate check is skipped, and the same "b2" is saved
    // without a prompt.
    QTest::newRow("duplicate code not editable") << "b2" << "Chair" << false << "";
    QTest::newRow("blank name") << "A1" << " " << true
                                << "Please fill the unique item name, this is compulsory input details.\r\n"
                                   "Which application requires for each input image";
    // Slash and comma are removed instead of being refused: "A/1,B" becomes "A1B" and "Chair, red"
    // becomes "Chair red".
    QTest::newRow("characters removed") << "A/1,B" << "Chair, red" << true << "";
}

void TestEditor::validationMessages()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(bool, codeEditable);
    QFETCH(QString, message);
    ProductFixture f;
    addStandardProduct(f);
    // The second product supplies the code that the duplicate rows collide with.
    f.addProduct("dc2", {{"ItemCode", "B2"}, {"ItemName", "Other"}});
    // Set before the editor is built, so that both the load and the save see the same setting.
    ItemCodeEditable = codeEditable;
    Editor e("dc1");
    e.box("TxtCode")->setText(code);
    e.box("TxtName")->setText(name);
    e.window->cmdSave_Click();
    if (message.isEmpty()) {
        QCOMPARE(f.prompts().messages(), QStringList());
        QVERIFY(e.window->unloaded());
        if (code == "A/1,B") {
            // The combined name is built from the cleaned code and name, joined by a dash, and not
            // from the texts as typed.
            QCOMPARE(f.value("SELECT ItemCode || '|' || ItemName || '|' || CoName FROM tblPictures WHERE IDPict='dc1'")
                         .toString(),
                     QString("A1B|Chair red|A1B-Chair red"));
        }
    } else {
        QCOMPARE(f.prompts().lastMessage(), message);
        QCOMPARE(f.prompts().records().last().icon, zk::MsgIcon::Critical);
        QCOMPARE(f.prompts().records().last().title, zk::kAppTitle);
        // A refused save marks the fields invalid and leaves the window open, so the user can
        // correct the entry and save again.
        QVERIFY(!e.window->FieldsValid);
        QVERIFY(!e.window->unloaded());
        QCOMPARE(f.value("SELECT ItemName FROM tblPictures WHERE IDPict='dc1'").toString(), QString("Chair"));
        QCOMPARE(f.count("CostInfo"), 0);   // the cost sheet is not stored either
    }
}

// Changes several boxes at once and follows one save through the product row, the enquiry name,
// the offer weights and the cost record.
void TestEditor::saveWritesTheRowAndItsCopies()
{
    ProductFixture f;
    addStandardProduct(f, {{"Briefnote", QVariant()}});
    // The save of dc1 must also weigh the offer line of this other product, which the editor never
    // opens.
    f.addProduct("dc2", {{"ItemWeight", 4}});
    f.insert("OfferItem", {{"OfferId", "O"}, {"PictId", "dc2"}, {"Quantity", 2}});
    f.insert("OfferItem", {{"OfferId", "O"}, {"PictId", "dc1"}, {"Quantity", 3}});
    f.insert("Enquiry", {{"PictId", "dc1"}});
    Editor e("dc1");
    e.box("NumWeight")->setText("2");
    e.box("NEOriginalPrice")->setText("1234.5");
    // setText does not emit textEdited as typing does, so the change handler that recalculates the
    // prices is called explicitly.
    e.window->NEOriginalPrice_Change();
    e.box("TxtHeight")->setText("12abc");   // read as 12
    e.box("TxtAddInfo1")->setText("gold");
    // Index 1 is the second unit in the list, whose id 2 is what the row must store.
    e.window->ctl<QComboBox>("CmbUnit")->setCurrentIndex(1);
    QVERIFY(e.window->PricesChanged());
    e.window->cmdSave_Click();
    QVERIFY(e.window->unloaded());
    QCOMPARE(f.value("SELECT MainPrice FROM tblPictures WHERE IDPict='dc1'").toDouble(), 1234.5);
    QCOMPARE(f.value("SELECT Discount FROM tblPictures WHERE IDPict='dc1'").toDouble(), 10.0);
    // The net price follows the new price with the old discount: 1234.5 - 10 = 1224.5.
    QCOMPARE(f.value("SELECT PriceInd FROM tblPictures WHERE IDPict='dc1'").toDouble(), 1224.5);
    QCOMPARE(f.value("SELECT ItemH FROM tblPictures WHERE IDPict='dc1'").toDouble(), 12.0);
    QCOMPARE(f.value("SELECT ItemUnit FROM tblPictures WHERE IDPict='dc1'").toInt(), 2);
    // The null note became a blank in the box on loading, and the save writes that blank back.
    QCOMPARE(f.value("SELECT Briefnote FROM tblPictures WHERE IDPict='dc1'").toString(), QString(" "));
    // The new height changes the volume: 50 x 40 x 12 cm is 0.024 cubic metres, which the box
    // rounds to 0.02. The column holds it as text with four decimals.
    QCOMPARE(f.value("SELECT CBM FROM tblPictures WHERE IDPict='dc1'").toString(), QString("0.0200"));
    QVERIFY(!f.value("SELECT DateInDB FROM tblPictures WHERE IDPict='dc1'").isNull());
    // Propagated, and every offer line of every product weighed again.
    QVERIFY(f.value("SELECT Comments FROM tblPictures WHERE IDPict='dc1'").toString().contains("F1:- gold"));
    // The enquiry row was inserted without a name and receives the code and name of its product.
    QCOMPARE(f.value("SELECT EnName FROM Enquiry").toString(), QString("A1-Chair"));
    // An offer line weighs the product weight times its quantity: 2 x 3 = 6 here and 4 x 2 = 8 for
    // the other product.
    QCOMPARE(f.value("SELECT ProductWeight FROM OfferItem WHERE PictId='dc1'").toDouble(), 6.0);
    QCOMPARE(f.value("SELECT ProductWeight FROM OfferItem WHERE PictId='dc2'").toDouble(), 8.0);
    // The product had no cost record. Saving creates one in percentage mode with 0 per cent, even
    // though the cost sheet was not touched.
    QCOMPARE(f.count("CostInfo", "PictId='dc1' AND MarginOpt = 0 AND PercentMarzin = 0"), 1);
    // Each transaction the save opened has to be closed again, or later writes would still belong
    // to it.
    QCOMPARE(DbConnection.transactionDepth(), 0);
}

void TestEditor::cancelWritesNothing()
{
    ProductFixture f;
    addStandardProduct(f);
    // Name and price of the products are joined into one text, so a single comparison covers both.
    const QString before = f.value("SELECT group_concat(ItemName || MainPrice) FROM tblPictures").toString();
    Editor e("dc1");
    e.box("TxtName")->setText("Changed");
    e.window->cmdCancel_Click();
    QVERIFY(e.window->unloaded());
    // Cancelling clears the flag that the Editor helper set before loading.
    QVERIFY(!e.window->EdRs);
    QCOMPARE(f.value("SELECT group_concat(ItemName || MainPrice) FROM tblPictures").toString(), before);
    QCOMPARE(f.count("CostInfo"), 0);
}

void TestEditor::cancelledDialogsChangeNothing()
{
    ProductFixture f;
    addStandardProduct(f, {{"ImgMapFName", "dc1.png"}, {"OImgMapFName", "/src/map.png"}});
    // The map picture really exists on disk, so a save that wrongly treated the cancelled dialog
    // as a removal would be caught by the file check.
    const QString map = f.writeData("MappingImgs/dc1.png");
    Editor e("dc1");
    // Both dialogs are closed without a choice (the scripted prompts cancel).
    e.window->CmdImgMap_Click();
    e.window->CmdBrowse_Click();
    QCOMPARE(e.box("txtImgMap")->text(), QString("/src/map.png"));
    // TxtFName holds the path of a replacement graphic. It must still be the blank it was loaded
    // with, or the save would try to use it as a file.
    QCOMPARE(e.box("TxtFName")->text(), QString(" "));
    e.window->cmdSave_Click();
    QVERIFY(e.window->unloaded());
    QVERIFY(QFileInfo::exists(map));
    QCOMPARE(f.value("SELECT ImgMapFName FROM tblPictures").toString(), QString("dc1.png"));
}

void TestEditor::storedNegativeLumpSumAndUnknownUnitDoNotBlock()
{
    ProductFixture f;
    addStandardProduct(f, {{"ItemUnit", 77}});
    // A lump sum of -5 is already stored. The save has to accept it as long as the user did not
    // enter it in this session.
    f.insert("CostInfo", {{"PictId", "dc1"}, {"MarginOpt", 1}, {"ProfitMargin", -5}});
    Editor e("dc1");
    e.box("TxtName")->setText("Renamed");
    e.window->cmdSave_Click();
    QCOMPARE(f.prompts().messages(), QStringList());
    QVERIFY(e.window->unloaded());
    QCOMPARE(f.value("SELECT ItemName FROM tblPictures").toString(), QString("Renamed"));
    QCOMPARE(f.value("SELECT ItemUnit FROM tblPictures").toInt(), 77);   // the stored unit stays
    // A negative lump sum typed in the window is still refused.
    Editor again("dc1");
    // Chooses the lump sum, the option stored as MarginOpt 1, so that the amount typed next is the
    // one in use.
    again.window->OptMargin_Click(1);
    again.box("NumEdProfit")->setText("-3");
    again.window->NumEdProfit_Change();
    again.window->cmdSave_Click();
    QCOMPARE(f.prompts().lastMessage(), QString("Profit Margin cannot be negative."));
    QVERIFY(!again.window->unloaded());
}

// Replaces a GIF by a JPEG. The stored name takes the extension of the new file, so the old
// picture has a different name and must be deleted explicitly, while the thumbnail keeps its name
// and is overwritten.
void TestEditor::replacingTheGraphic()
{
    ProductFixture f;
    addStandardProduct(f, {{"PictFileName", "dc1.gif"}});
    const QString oldPicture = f.writeData("dc1.gif");
    // This file holds the single byte "x", which is no image, so the thumbnail read back below can
    // load only if it was written anew.
    const QString oldThumb = f.writeData("Th_Images/dc1.jpg");
    const QString source = f.writePicture("src/new.jpg", 900, 600, "JPG");
    // The two options must be set before the save: with resizing on and the JPEG not kept as it
    // is, the picture is scaled down when it is copied.
    KeepJpgOriginal = false;
    ResizeJpg = true;
    Editor e("dc1");
    e.box("TxtFName")->setText(source);
    e.window->cmdSave_Click();
    QVERIFY(e.window->unloaded());
    QVERIFY(!QFileInfo::exists(oldPicture));
    const QImage picture(f.data("dc1.jpg"));
    // The width is reduced from 900 to 700 and the height follows in proportion: 600 x 700 / 900 =
    // 466.7, rounded to 467.
    QCOMPARE(picture.size(), QSize(700, 467));
    const QImage thumb(oldThumb);
    QVERIFY(thumb.width() <= 105 && thumb.height() <= 105 && !thumb.isNull());
    QCOMPARE(f.value("SELECT PictFileName FROM tblPictures").toString(), QString("dc1.jpg"));
    // Path records where the picture was taken from, while PictFileName holds the name of the
    // copy.
    QCOMPARE(f.value("SELECT Path FROM tblPictures").toString(), source);
    QVERIFY(f.value("SELECT Properties FROM tblPictures").toString().endsWith(" Kb"));
    // No work file is left beside the pictures.
    QCOMPARE(QDir(f.data("")).entryList({"*.zk-*"}, QDir::Files).size(), 0);
}

// A picture that cannot be read must not cost the user the existing one. The old picture and
// thumbnail stay, and the other fields are saved all the same.
void TestEditor::failedReplacementKeepsTheOldFiles()
{
    ProductFixture f;
    addStandardProduct(f);
    // writePicture takes paths below the drive root, so the data folder is spelled out here.
    const QString oldPicture = f.writePicture("ZomeleKalto_Files/Images/dc1.jpg", 50, 50, "JPG");
    const QString oldThumb = f.writePicture("ZomeleKalto_Files/Images/Th_Images/dc1.jpg", 20, 20, "JPG");
    // The lambda closes the file when it returns, so no handle from the test is open while the
    // save works on the picture.
    const QByteArray before = [&] {
        QFile in(oldPicture);
        in.open(QIODevice::ReadOnly);
        return in.readAll();
    }();
    // A JPEG header with nothing behind it: its type passes, the picture cannot be read.
    const QString broken = f.env().writeFile("src/broken.jpg", QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00", 11));
    KeepJpgOriginal = false;
    ResizeJpg = true;
    Editor e("dc1");
    e.box("TxtFName")->setText(broken);
    e.box("TxtName")->setText("Still saved");
    e.window->cmdSave_Click();
    QVERIFY(e.window->unloaded());
    QFile in(oldPicture);
    QVERIFY(in.open(QIODevice::ReadOnly));
    // Comparing the bytes also catches a picture that was opened and encoded again, which a check
    // of existence or size would miss.
    QCOMPARE(in.readAll(), before);
    QVERIFY(QFileInfo::exists(oldThumb));
    QCOMPARE(f.value("SELECT PictFileName || '|' || ItemName FROM tblPictures").toString(),
             QString("dc1.jpg|Still saved"));
    // The path is not recorded either, since it would name a source that the stored picture did
    // not come from.
    QVERIFY(f.value("SELECT Path FROM tblPictures").isNull());
    QCOMPARE(QDir(f.data("")).entryList({"*.zk-*"}, QDir::Files).size(), 0);
}

// Covers both extra pictures of a product. The special thumbnail is checked for type and size when
// it is chosen, and both files are copied under the product's id by the save.
void TestEditor::specialThumbnailAndMapPicture()
{
    ProductFixture f;
    addStandardProduct(f, {{"AdditionalThumbPath", "dc1.gif"}});
    const QString oldSpecial = f.writeData("Th_Images/Th_Additional/dc1.gif");
    // 180 pixels is the largest side accepted. The next picture is one pixel wider and is refused
    // in spite of its small height, and the JPEG is refused for its type alone.
    const QString png = f.writePicture("src/special.png", 180, 180, "PNG");
    const QString tooBig = f.writePicture("src/big.png", 181, 40, "PNG");
    const QString jpeg = f.writePicture("src/photo.jpg", 20, 20, "JPG");
    const QString map = f.writePicture("src/My Pic.PNG", 300, 200, "PNG");
    {
        Editor e("dc1");
        // The column holds a bare file name, but the box shows the full path of the file in the
        // data folder.
        QCOMPARE(e.box("TxtAdditionalThumbPath")->text(), oldSpecial);
        const QString refusal = "Select gif or png file only, with height and width not exceeding 180 pixels";
        for (const QString& refused : {tooBig, jpeg}) {
            // The file answer is queued first, because the dialog takes it during the click.
            f.prompts().answerFile(refused);
            e.window->CmdAdditionalThumbPath_Click();
            QCOMPARE(f.prompts().lastMessage(), refusal);
            // A refusal leaves the previous choice in the box, so a save at this point would not
            // lose the old thumbnail.
            QCOMPARE(e.box("TxtAdditionalThumbPath")->text(), oldSpecial);
        }
        f.prompts().answerFile(png);
        e.window->CmdAdditionalThumbPath_Click();
        QCOMPARE(e.box("TxtAdditionalThumbPath")->text(), png);
        f.prompts().answerFile(map);
        e.window->CmdImgMap_Click();
        e.window->cmdSave_Click();
        QVERIFY(e.window->unloaded());
    }
    // The type changed from GIF to PNG, so the new copy does not overwrite the old file and the
    // save has to remove it.
    QVERIFY(!QFileInfo::exists(oldSpecial));
    QVERIFY(QFileInfo::exists(f.data("Th_Images/Th_Additional/dc1.png")));
    // One column keeps the name of the copy and the other the path it was chosen from. The map
    // picture below follows the same scheme, and its "My Pic.PNG" becomes dc1.png with a
    // lower-case extension.
    QCOMPARE(f.value("SELECT AdditionalThumbPath || '|' || AdditionalThumbPathMain FROM tblPictures").toString(),
             "dc1.png|" + png);
    QVERIFY(QFileInfo::exists(f.data("MappingImgs/dc1.png")));
    QCOMPARE(f.value("SELECT ImgMapFName || '|' || OImgMapFName FROM tblPictures").toString(), "dc1.png|" + map);

    // Removing both at once; then cancelling the editor does not bring them back.
    {
        Editor e("dc1");
        // These two buttons delete the file and empty the columns at once. They do not wait for
        // Save, so Cancel has nothing to undo.
        e.window->cmdCDefaultBkimg_Click();
        e.window->SSCommand1_Click();
        e.window->cmdCancel_Click();
    }
    QVERIFY(!QFileInfo::exists(f.data("Th_Images/Th_Additional/dc1.png")));
    QVERIFY(!QFileInfo::exists(f.data("MappingImgs/dc1.png")));
    QCOMPARE(f.value("SELECT AdditionalThumbPath || '|' || ImgMapFName || '|' || OImgMapFName FROM tblPictures")
                 .toString(),
             QString("||"));
}

// The product says it is not classified while customers are still assigned to it. Loading notices
// this and asks, and the answer decides which side gives way.
void TestEditor::classifiedCustomers()
{
    ProductFixture f;
    addStandardProduct(f, {{"Class", 0}});
    f.insert("CustomerMast", {{"CustomerId", 1}, {"CustomerName", "Zed"}});
    f.insert("CustomerMast", {{"CustomerId", 2}, {"CustomerName", "Abe"}});
    f.insert("Classified", {{"PictId", "dc1"}, {"CustomerId", 1}});
    f.insert("Classified", {{"PictId", "dc1"}, {"CustomerId", 2}});
    const QString question = "You have a Classified Customers on this Image\r\n"
                             "Are you sure to Remove these Customers from Classified list";
    {
        // The question appears while the editor loads, so the answer has to be queued before the
        // Editor is constructed.
        f.prompts().answer(zk::MsgResult::No);
        Editor e("dc1");
        QCOMPARE(f.prompts().messages(), QStringList{question});
        // Answering No keeps the customers and ticks the box instead. The save then stores the
        // flag as -1, which brings the product back in line with its list.
        QVERIFY(e.window->ctl<QCheckBox>("ChkClass")->isChecked());
        e.window->cmdSave_Click();
    }
    QCOMPARE(f.value("SELECT Class FROM tblPictures").toInt(), -1);
    QCOMPARE(f.count("Classified"), 2);
    DbConnection.execute("UPDATE tblPictures SET Class = 0");
    // Discards the earlier prompts so that the count below covers the second load alone.
    f.prompts().clear();
    {
        f.prompts().answer(zk::MsgResult::Yes);
        Editor e("dc1");
        QCOMPARE(f.prompts().count(), 1);
        // Yes removes the customers during the load, so cancelling the editor afterwards does not
        // bring them back.
        e.window->cmdCancel_Click();
    }
    QCOMPARE(f.count("Classified"), 0);
    QCOMPARE(f.value("SELECT Class FROM tblPictures").toInt(), 0);
    // Classified already: no question.
    DbConnection.execute("UPDATE tblPictures SET Class = -1");
    f.prompts().clear();
    Editor e("dc1");
    QCOMPARE(f.prompts().count(), 0);
}

// Volumes are shown with up to two decimals. 50 x 40 x 30 cm is 0.06 cubic metres or 2.12 cubic
// feet. In inches the same figures make 60000 / 1728 = 34.72 cubic feet.
void TestEditor::volumeBoxes_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("cbm");
    QTest::addColumn<QString>("cbf");
    QTest::newRow("centimetres") << 0 << "50" << "40" << "30" << "0.06" << "2.12";
    QTest::newRow("inches") << 1 << "50" << "40" << "30" << "0.98" << "34.72";
    // 1000 cubic centimetres is 0.001 cubic metres and rounds to 0, while the same volume in cubic
    // feet, 0.035, still shows as 0.04.
    QTest::newRow("small product") << 0 << "10" << "10" << "10" << "0" << "0.04";
    QTest::newRow("letters after a number") << 0 << "50" << "40" << "30cm" << "0.06" << "2.12";
    QTest::newRow("height of letters") << 0 << "50" << "40" << "abc" << "0" << "0";
    QTest::newRow("no height") << 0 << "50" << "40" << "" << "0" << "0";
    // The product of the three sides exceeds what a double can hold, and the boxes then show 0
    // instead of infinity.
    QTest::newRow("huge") << 0 << "1e200" << "1e200" << "1e200" << "0" << "0";
}

void TestEditor::volumeBoxes()
{
    QFETCH(int, unit);
    ProductFixture f;
    addStandardProduct(f);
    DimensionUnit = unit;
    Editor e("dc1");
    QFETCH(QString, length);
    QFETCH(QString, width);
    QFETCH(QString, height);
    // QLineEdit emits no textChanged when it is given the text it already has. The loaded height
    // is 30 as well, so without clearing it first the rows that use the loaded size would change
    // nothing and the stored volumes would remain in the boxes.
    e.box("TxtHeight")->clear();
    e.box("TxtLen")->setText(length);
    e.box("TxtWidth")->setText(width);
    e.box("TxtHeight")->setText(height);
    QTEST(e.box("NumCBM")->text(), "cbm");
    QTEST(e.box("NumCBF")->text(), "cbf");
}

// A row types a text into one box under one locale and gives the text after leaving the box and
// the value stored. A negative value stands for a refused save.
void TestEditor::typedNumbers_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("column");
    QTest::addColumn<double>("stored");   // < 0: refused, nothing stored
    QTest::addColumn<QString>("message"); // the refusal's message ("": the price message)
    QTest::newRow("de price comma") << "de_DE" << "NEOriginalPrice" << "12,50" << "12,50" << "MainPrice" << 12.5 << "";
    // German grouping dots are understood but not shown again: "1.234,50" turns into "1234,50". In
    // the next row "1.234" means one thousand two hundred and thirty-four, not a number with three
    // decimals.
    QTest::newRow("de price grouped") << "de_DE" << "NEOriginalPrice" << "1.234,50" << "1234,50" << "MainPrice" << 1234.5 << "";
    QTest::newRow("de price grouped whole") << "de_DE" << "NEOriginalPrice" << "1.234" << "1234,00" << "MainPrice" << 1234.0 << "";
    // A dot followed by one digit is no valid grouping in German. The text stays as typed and the
    // save is refused, so 12.5 cannot end up as 125.
    QTest::newRow("de price dot") << "de_DE" << "NEOriginalPrice" << "12.5" << "12.5" << "MainPrice" << -1.0 << "";
    // Prices are cut to cents when the box is left, so what is shown and what is stored agree at
    // 1,23.
    QTest::newRow("de price cents") << "de_DE" << "NEOriginalPrice" << "1,2345" << "1,23" << "MainPrice" << 1.23 << "";
    QTest::newRow("de weight") << "de_DE" << "NumWeight" << "2,75" << "2,75" << "ItemWeight" << 2.75 << "";
    QTest::newRow("de shipping") << "de_DE" << "NumShippingRate" << "4,5" << "4,50" << "ShippingRate" << 4.5 << "";
    // Size boxes accept a unit after the number and keep the whole text, while the column receives
    // the 2.5 alone.
    QTest::newRow("de length") << "de_DE" << "TxtLen" << "2,5 cm" << "2,5 cm" << "ItemL" << 2.5 << "";
    QTest::newRow("de price wrong order") << "de_DE" << "NEOriginalPrice" << "1,234.50" << "1,234.50" << "MainPrice" << -1.0 << "";
    QTest::newRow("en price comma") << "en_US" << "NEOriginalPrice" << "12,50" << "12,50" << "MainPrice" << -1.0 << "";
    QTest::newRow("en price grouped") << "en_US" << "NEOriginalPrice" << "1,234.50" << "1234.50" << "MainPrice" << 1234.5 << "";
    // Under the Swiss locale the comma in "1,234" may be a decimal sign or a thousands separator.
    // The program asks instead of picking one, both for a price and for a length with its unit.
    QTest::newRow("ch price two readings")
        << "de_CH" << "NEOriginalPrice" << "1,234" << "1,234" << "MainPrice" << -1.0
        << "\"1,234\" could be read as 1.234 or as 1234; please type the one you mean.";
    QTest::newRow("ch length two readings")
        << "de_CH" << "TxtLen" << "1,234 cm" << "1,234 cm" << "ItemL" << -1.0
        << "\"1,234\" could be read as 1.234 or as 1234; please type the one you mean.";
    QTest::newRow("C weight") << "C" << "NumWeight" << "2.75" << "2.75" << "ItemWeight" << 2.75 << "";
}

void TestEditor::typedNumbers()
{
    QFETCH(QString, locale);
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, column);
    QFETCH(double, stored);
    QFETCH(QString, message);
    // The windows read the default locale, so it is switched before the editor is created.
    QLocale::setDefault(QLocale(locale));
    ProductFixture f;
    addStandardProduct(f);
    // Kept for the refused rows, where the column must still hold this value at the end.
    const double before = f.value(QString("SELECT %1 FROM tblPictures").arg(column)).toDouble();
    {
        Editor e("dc1");
        e.window->show();
        e.window->activateWindow();
        // Key presses and the move of focus by Tab need an active window, so the test waits for it
        // before typing.
        QVERIFY(QTest::qWaitForWindowActive(e.window.get()));
        QLineEdit* input = e.box(box.toLatin1().constData());
        // The size boxes are on tab 5, and a box on a page that is not shown cannot take the
        // focus.
        if (box == "TxtLen")
            e.window->ctl<QTabWidget>("SSIndexTab1")->setCurrentIndex(5);
        input->setFocus();
        input->selectAll();
        QTest::keyClicks(input, typed);
        // The typed text is interpreted and rewritten when the box loses focus, so the expected
        // text is compared after this key and not before.
        QTest::keyClick(input, Qt::Key_Tab);   // leaving the box
        QVERIFY(!input->hasFocus());
        QCOMPARE(input->text(), shown);
        e.window->cmdSave_Click();
        // The save closes the window exactly in the rows that carry a value to store.
        QCOMPARE(e.window->unloaded(), stored >= 0);
        if (stored < 0)
            QCOMPARE(f.prompts().lastMessage(),
                     message.isEmpty()
                         ? QString("Fill valid price input. Do not fill negative numbers or with special characters incl comma")
                         : message);
    }
    // The default locale is global to the process and would otherwise carry over into the slots
    // that follow.
    QLocale::setDefault(QLocale::c());
    QCOMPARE(f.value(QString("SELECT %1 FROM tblPictures").arg(column)).toDouble(), stored >= 0 ? stored : before);
}

namespace {

// A number box of the editor (or the quantity cell of the raw-material grid)
// and where its value is stored.
struct NumberBox {
    const char* name;        // control; "GrdComponent" for the grid's quantity cell
    const char* stored;      // SQL giving the stored value
    int decimals;            // shown decimals (-1: as the value needs)
    int tab;                 // tab holding the box
    QVariantMap product;     // fixture columns besides the standard product
    bool lumpSum = false;    // the cost record is in lump-sum mode
};

// The list is built once and lives as long as the program, so the indexes put into test rows and
// the references taken from it stay valid. The discount entry raises the price to 5000, because a
// discount above the price would be dropped and could not be read back.
const QList<NumberBox>& NumberBoxes()
{
    static const QList<NumberBox> boxes = {
        {"NumWeight", "SELECT ItemWeight FROM tblPictures", 2, 0, {}},
        {"NEOriginalPrice", "SELECT MainPrice FROM tblPictures", 2, 0, {}},
        {"NEDiscount", "SELECT Discount FROM tblPictures", 2, 0, {{"MainPrice", 5000}}},
        {"TxtPrice", "SELECT PriceInd FROM tblPictures", 2, 0, {}},
        {"NumShippingRate", "SELECT ShippingRate FROM tblPictures", 2, 0, {}},
        {"TxtLen", "SELECT ItemL FROM tblPictures", -1, 5, {}},
        {"TxtWidth", "SELECT ItemW FROM tblPictures", -1, 5, {}},
        {"TxtHeight", "SELECT ItemH FROM tblPictures", -1, 5, {}},
        {"NumCBM", "SELECT CBM FROM tblPictures", -1, 5, {}},
        {"NumEdMakingCh", "SELECT MakingCh FROM CostInfo", 2, 3, {}},
        {"NumEdOtherCh", "SELECT OtherCh FROM CostInfo", 2, 3, {}},
        {"TxtPercent", "SELECT PercentMarzin FROM CostInfo", -1, 3, {}},
        {"NumEdProfit", "SELECT ProfitMargin FROM CostInfo", 2, 3, {}, true},
        {"GrdComponent", "SELECT ComponentQty FROM ComponentValue", 2, 3, {}},
    };
    return boxes;
}

// Types into a box as the user does; a hidden box (or one on a hidden tab)
// gets its text and the signals of typing and leaving it.
void TypeNumber(frmNewItem& window, QLineEdit* box, int tab, const QString& text)
{
    // A hidden page cannot be made current, so the switch is tried only for a page whose tab is
    // visible.
    auto* tabs = window.ctl<QTabWidget>("SSIndexTab1");
    if (tabs->isTabVisible(tab))
        tabs->setCurrentIndex(tab);
    // Visibility is asked relative to the window, which takes the pages and tabs in between into
    // account.
    if (box->isVisibleTo(&window)) {
        box->setFocus();
        box->selectAll();
        TypeKeys(box, text);
        QTest::keyClick(box, Qt::Key_Tab);
        return;
    }
    // setText alone sends neither of the two signals that handlers rely on, so they are emitted by
    // hand in the order typing and leaving would produce: textEdited first, then editingFinished.
    box->setText(text);
    emit box->textEdited(text);
    emit box->editingFinished();
}

}  // namespace

void TestEditor::numberBoxesRoundTrip_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    // Combines each box with each typed number, and builds the row name from box, locale and label
    // so that a failing combination can be read from the output.
    for (int b = 0; b < NumberBoxes().size(); ++b)
        for (const TypedNumber& n : TypedNumbers())
            QTest::addRow("%s %s %s", NumberBoxes()[b].name, qPrintable(n.locale), qPrintable(n.label))
                << b << n.locale << n.typed << n.value;
}

// Fill, save, reopen, save untouched, reopen: the stored value is the typed
// number and neither it nor the shown text moves on the second save.
void TestEditor::numberBoxesRoundTrip()
{
    QFETCH(int, box);
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, value);
    const NumberBox& entry = NumberBoxes()[box];
    // The grid's quantity is a table cell and not a line edit, so it is filled and read through
    // the model instead of box().
    const bool grid = QByteArray(entry.name) == "GrdComponent";
    const LocaleScope scope(locale);
    ProductFixture f;
    VolumeUnit = 0;
    addStandardProduct(f, entry.product);
    // The cost record must be there before the load, since its margin option decides whether the
    // profit box or the per cent box is in use.
    f.insert("CostInfo", {{"PictId", "dc1"}, {"MarginOpt", entry.lumpSum ? 1 : 0}});
    // Gives the raw-material grid its first row, whose column 3 is the quantity cell under test.
    f.insert("ComponentValue", {{"PictId", "dc1"}, {"ComponentName", "Gold"}, {"ComponentQty", 2},
                                {"ComponentRate", 10}, {"ComponentValue", 20}, {"ComponentId", 5}});
    // Queries the database at each call, so it can be used before and after the second save.
    const auto stored = [&] { return f.value(QString::fromLatin1(entry.stored)).toDouble(); };
    const auto shown = [&](Editor& e) {
        if (grid)
            return e.window->ctl<QTableView>("GrdComponent")->model()->index(0, 3).data().toString();
        return e.box(entry.name)->text();
    };
    {
        Editor e("dc1");
        e.window->show();
        e.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.window.get()));
        if (grid) {
            QAbstractItemModel* model = e.window->ctl<QTableView>("GrdComponent")->model();
            // The model may refuse a value by returning false. That is checked here, because a
            // refused cell would leave the old quantity of 2 in place.
            QVERIFY(model->setData(model->index(0, 3), typed));
        } else {
            TypeNumber(*e.window, e.box(entry.name), entry.tab, typed);
        }
        e.window->cmdSave_Click();
        // The last prompt is printed on failure, as it usually tells why the save was refused.
        QVERIFY2(e.window->unloaded(), qPrintable(f.prompts().lastMessage()));
    }
    const double first = stored();
    QCOMPARE(first, value);
    QString shownFirst;
    {
        Editor e("dc1");
        // The text is taken before the save, while the boxes still hold what loading put into
        // them.
        shownFirst = shown(e);
        e.window->cmdSave_Click();
        QVERIFY(e.window->unloaded());
    }
    // The reopened box must show the value in the row's locale with the decimals given in the
    // table, where -1 stands for as many as the value needs.
    QCOMPARE(shownFirst, ShownNumber(value, entry.decimals, locale, grid));
    QCOMPARE(stored(), first);
    Editor e("dc1");
    // A third editor checks the text once more, which would reveal a value that drifts a little
    // with each load and save.
    QCOMPARE(shown(e), shownFirst);
}

// Weights, rates, charges and profit keep more decimals than they usually show, while a price is
// rounded to cents: 0.125 becomes 0.13.
void TestEditor::decimalsBeyondCents_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");   // stored
    QTest::addColumn<QString>("shown");  // on reopening
    // Stored as typed: the box keeps every decimal.
    for (const char* box : {"NumWeight", "NumShippingRate", "NumEdMakingCh", "NumEdOtherCh", "NumEdProfit"})
        QTest::addRow("%s de", box) << box << "de_DE" << "0,125" << 0.125 << "0,125";
    // The same value under another decimal sign. The French row after it also loses its grouping
    // blank, so that just the decimal comma remains.
    QTest::newRow("NumWeight en") << "NumWeight" << "en_US" << "0.125" << 0.125 << "0.125";
    QTest::newRow("NumWeight fr grouped") << "NumWeight" << "fr_FR" << "1 234,0625" << 1234.0625 << "1234,0625";
    // A computed value's shortest exact digits stay that value.
    QTest::newRow("NumWeight de thirds") << "NumWeight" << "de_DE" << "94,73333333333333" << 284.2 / 3
                                         << "94,73333333333333";
    // Prices are stored in cents.
    QTest::newRow("NEOriginalPrice de") << "NEOriginalPrice" << "de_DE" << "0,125" << 0.13 << "0,13";
}

// Fill, save, reopen, save untouched: a value with more decimals than the box
// shows is stored and shown whole (prices keep cents).
void TestEditor::decimalsBeyondCents()
{
    QFETCH(QString, box);
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(QString, shown);
    // Rows name the box instead of giving its index, so the table entry is looked up by name.
    const auto found = std::find_if(NumberBoxes().cbegin(), NumberBoxes().cend(),
                                    [&](const NumberBox& b) { return box == QLatin1String(b.name); });
    // Guards the dereference below: a name that is not in the table would otherwise read past the
    // end of the list.
    QVERIFY(found != NumberBoxes().cend());
    const NumberBox& entry = *found;
    const LocaleScope scope(locale);
    ProductFixture f;
    addStandardProduct(f, entry.product);
    f.insert("CostInfo", {{"PictId", "dc1"}, {"MarginOpt", entry.lumpSum ? 1 : 0}});
    const auto stored = [&] { return f.value(QString::fromLatin1(entry.stored)).toDouble(); };
    {
        Editor e("dc1");
        e.window->show();
        e.window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(e.window.get()));
        TypeNumber(*e.window, e.box(entry.name), entry.tab, typed);
        // Checked right after the box is left, because rounding the text at that moment would also
        // round what the save reads.
        QCOMPARE(e.box(entry.name)->text(), shown);
        e.window->cmdSave_Click();
        QVERIFY2(e.window->unloaded(), qPrintable(f.prompts().lastMessage()));
    }
    QCOMPARE(stored(), value);
    {
        Editor e("dc1");
        QCOMPARE(e.box(entry.name)->text(), shown);
        e.window->cmdSave_Click();
        QVERIFY(e.window->unloaded());
    }
    // The second save ran with the box untouched, so the digits it showed must have been enough to
    // give the same value back.
    QCOMPARE(stored(), value);
}

void TestEditor::priceBoxShowsTheLargestPrice_data()
{
    QTest::addColumn<QString>("locale");
    for (const char* locale : {"de_DE", "en_US", "de_CH"})
        QTest::newRow(locale) << QString::fromLatin1(locale);
}

// The price box shows a price of twelve digits and cents whole, measured in
// the box's own font.
void TestEditor::priceBoxShowsTheLargestPrice()
{
    QFETCH(QString, locale);
    const LocaleScope scope(locale);
    ProductFixture f;
    addStandardProduct(f, {{"MainPrice", 123456789012.34}});
    Editor e("dc1");
    // The window is shown first so that its layout has given the box its final width.
    e.window->show();
    QLineEdit* box = e.box("NEOriginalPrice");
    // Confirms that the full text is in the box. The next check is about width and would pass
    // easily with a shortened text.
    QCOMPARE(box->text(), ShownNumber(123456789012.34, 2, locale));
    QVERIFY2(BoxShowsText(box, box->text()), qPrintable(QStringLiteral("%1 pixels for %2")
                                                            .arg(TextFitWidth(box->font(), box->text()))
                                                            .arg(BoxTextRoom(box))));
}

// A product weighing 0.125 opens showing 0,125; a save that changes only its
// price keeps the weight, and an offer line of 1,500 weighs 187.5.
void TestEditor::storedWeightSurvivesAPriceChange()
{
    const LocaleScope scope(QStringLiteral("de_DE"));
    ProductFixture f;
    addStandardProduct(f, {{"ItemWeight", 0.125}});
    f.insert("OfferItem", {{"OfferId", "O"}, {"PictId", "dc1"}, {"Quantity", 1500}});
    Editor e("dc1");
    QCOMPARE(e.box("NumWeight")->text(), QString("0,125"));
    // Written with a decimal comma, because the German locale is in force while the editor reads
    // its boxes.
    e.box("NEOriginalPrice")->setText("120,50");
    e.window->NEOriginalPrice_Change();
    e.window->cmdSave_Click();
    QVERIFY(e.window->unloaded());
    QCOMPARE(f.value("SELECT MainPrice FROM tblPictures WHERE IDPict='dc1'").toDouble(), 120.5);
    QCOMPARE(f.value("SELECT ItemWeight FROM tblPictures WHERE IDPict='dc1'").toDouble(), 0.125);
    QCOMPARE(f.value("SELECT ProductWeight FROM OfferItem WHERE PictId='dc1'").toDouble(), 187.5);
}

// The stored description contains CR LF line ends and a no-break space, both of which are easily
// lost in a text box. In the second row an added line must be joined with CR LF too.
void TestEditor::multiLineTextsKeepTheirLineEnds_data()
{
    // The line the user adds at the end of the description ("" none) and the
    // description that Save stores; the brief notes and the closeout text stay untouched.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("notes");
    QTest::newRow("untouched") << "" << "<p>a\u00a0b</p>\r\n<p>c</p>";
    QTest::newRow("a line added") << "<p>d</p>" << "<p>a\u00a0b</p>\r\n<p>c</p>\r\n<p>d</p>";
}

void TestEditor::multiLineTextsKeepTheirLineEnds()
{
    QFETCH(QString, typed);
    QFETCH(QString, notes);
    const QString brief = "Oak chair\r\nhand made";
    // This text uses a lone CR, so a save that turned all line ends into CR LF would be noticed.
    const QString cap = "Last pieces\rat half price";
    ProductFixture f;
    addStandardProduct(f, {{"Briefnote", brief}, {"GeneralCap", cap}, {"notes", "<p>a\u00a0b</p>\r\n<p>c</p>"}});
    Editor e("dc1");
    e.window->show();
    if (!typed.isEmpty()) {
        e.window->ctl<QTabWidget>("SSIndexTab1")->setCurrentIndex(2);
        QTextEdit* description = e.text("TxtNote");
        // A QTextEdit receives mouse events on its viewport, so the click goes there to give it
        // the focus.
        QTest::mouseClick(description->viewport(), Qt::LeftButton);
        description->moveCursor(QTextCursor::End);
        QTest::keyClick(description, Qt::Key_Return);
        QTest::keyClicks(description, typed);
    }
    QTest::mouseClick(e.window->ctl<QPushButton>("cmdSave"), Qt::LeftButton);
    QVERIFY(e.window->unloaded());
    QCOMPARE(f.value("SELECT Briefnote FROM tblPictures WHERE IDPict='dc1'").toString(), brief);
    QCOMPARE(f.value("SELECT GeneralCap FROM tblPictures WHERE IDPict='dc1'").toString(), cap);
    // toPlainText returns line feeds and turns a no-break space into a normal one. The stored text
    // therefore cannot be just what the box returns: untouched parts have to be kept as they were
    // loaded.
    QCOMPARE(f.value("SELECT notes FROM tblPictures WHERE IDPict='dc1'").toString(), notes);
    // htmlText receives the same text as notes, so both columns have to keep the line ends.
    QCOMPARE(f.value("SELECT htmlText FROM tblPictures WHERE IDPict='dc1'").toString(), notes);
}

// A product without brief notes or description: the boxes start with a
// blank, which is no text of the user's: what is typed is stored as typed
// (a box left alone keeps what loading left in it). So does a box that holds
// only the blank an earlier save of the untouched box stored.
void TestEditor::emptyNotesStoreOnlyWhatIsTyped_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QVariant>("before");   // the stored notes
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");       // by Ctrl+V from the clipboard
    // A null note and a stored blank look alike in the box, and both have to be treated as empty
    // once the user types.
    const QVariant none, blank(QStringLiteral(" "));
    QTest::newRow("brief notes typed") << "TxBriefNote" << 0 << "Briefnote" << none << "Hand made" << false;
    QTest::newRow("brief notes left alone") << "TxBriefNote" << 0 << "Briefnote" << none << "" << false;
    QTest::newRow("description typed") << "TxtNote" << 2 << "notes" << none << "Oak" << false;
    QTest::newRow("description left alone") << "TxtNote" << 2 << "notes" << none << "" << false;
    QTest::newRow("brief notes typed after a blank save") << "TxBriefNote" << 0 << "Briefnote" << blank << "Hallo Welt" << false;
    QTest::newRow("brief notes pasted after a blank save") << "TxBriefNote" << 0 << "Briefnote" << blank << "Hallo Welt" << true;
    QTest::newRow("description typed after a blank save") << "TxtNote" << 2 << "notes" << blank << "Oak" << false;
}

void TestEditor::emptyNotesStoreOnlyWhatIsTyped()
{
    QFETCH(QString, box);
    QFETCH(int, page);
    QFETCH(QString, column);
    QFETCH(QVariant, before);
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    ProductFixture f;
    addStandardProduct(f, {{"Briefnote", before}, {"notes", before}});
    Editor e("dc1");
    e.window->show();
    e.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(e.window.get()));
    if (!typed.isEmpty()) {
        e.window->ctl<QTabWidget>("SSIndexTab1")->setCurrentIndex(page);
        QTextEdit* text = e.text(box.toLatin1().constData());
        // Clicks in the middle of the box, where a user would, so the blank that loading left
        // there could end up before or after the typed text if it were not removed.
        QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, text->viewport()->rect().center());
        if (pasted) {
            // Pasting arrives as one insertion and not as single keys, so it is checked as a
            // separate way of entering text.
            QGuiApplication::clipboard()->setText(typed);
            QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
        } else {
            QTest::keyClicks(text, typed);
        }
    }
    QTest::mouseClick(e.window->ctl<QPushButton>("cmdSave"), Qt::LeftButton);
    QVERIFY(e.window->unloaded());
    // The two boxes differ when left alone: brief notes store the blank that loading put there,
    // while the description stores an empty text.
    const QString stored = typed.isEmpty() && column == QLatin1String("Briefnote") ? QStringLiteral(" ") : typed;
    QCOMPARE(f.value(QStringLiteral("SELECT %1 FROM tblPictures WHERE IDPict='dc1'").arg(column)).toString(), stored);
}

// Runs both companion windows with a note ending in CR LF and with a lone CR, which a text box
// would normally turn into plain line feeds.
void TestEditor::storedNotesSurviveASave_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("note");
    for (const char* window : {"FrmBSD", "FrmUnit"}) {
        QTest::addRow("%s, CR LF lines", window) << window << QString("first\r\nsecond\r\n");
        QTest::addRow("%s, lone CR", window) << window << QString("first\rsecond");
    }
}

void TestEditor::storedNotesSurviveASave()
{
    // Edit and Save with the notes untouched: they are stored back byte for byte.
    QFETCH(QString, window);
    QFETCH(QString, note);
    ProductFixture f;
    std::unique_ptr<QDialog> w;
    if (window == "FrmBSD") {
        f.addProduct("dc1", {{"ItemCode", "A1"}});
        // The two notes differ by a prefix, so a save that mixed up the columns would be noticed.
        f.insert("TblDisplayBigSizeNote", {{"IDPict", "dc1"}, {"DesName", "Tune"}, {"DesPath", "https://example.com/a.mp3"},
                                           {"WLFile", 0}, {"DesNote", note}, {"DesDisplayNote", "shown:" + note}});
        auto* media = new FrmBSD;
        // The product id is set before the window is shown, because the window needs it to find
        // its document.
        media->Productid = "dc1";
        w.reset(media);
    } else {
        f.insert("TblUnitOfMeasure", {{"Id", 1}, {"UnitofM", "Kg"}, {"Desctiption", note}});
        w = std::make_unique<FrmUnit>();
    }
    w->show();
    // The window opens locked. Edit enables Save, which is checked before the click, since a
    // disabled button ignores clicks and the later comparison would pass without any save.
    QTest::mouseClick(w->findChild<QPushButton*>("CmdEdit"), Qt::LeftButton);
    auto* save = w->findChild<QPushButton*>("CmdSave");
    QVERIFY(save->isEnabled());
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(!save->isEnabled());   // saved: the window is locked again
    if (window == "FrmBSD") {
        QCOMPARE(f.value("SELECT DesNote FROM TblDisplayBigSizeNote").toString(), note);
        QCOMPARE(f.value("SELECT DesDisplayNote FROM TblDisplayBigSizeNote").toString(), "shown:" + note);
    } else {
        QCOMPARE(f.value("SELECT Desctiption FROM TblUnitOfMeasure WHERE Id = 1").toString(), note);
    }
}

// Shift+Tab reaches Qt as the separate key Backtab. For the page keys the rows demand only that
// they do not reach a hidden tab, not that they move at all.
void TestEditor::hiddenTabsUnreachable_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("walks");   // the key moves between tabs at all
    QTest::newRow("Ctrl+Tab") << int(Qt::Key_Tab) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl+Shift+Tab") << int(Qt::Key_Backtab) << int(Qt::ControlModifier | Qt::ShiftModifier) << true;
    QTest::newRow("Ctrl+PgDown") << int(Qt::Key_PageDown) << int(Qt::ControlModifier) << false;
    QTest::newRow("Ctrl+PgUp") << int(Qt::Key_PageUp) << int(Qt::ControlModifier) << false;
}

void TestEditor::hiddenTabsUnreachable()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, walks);
    ProductFixture f;
    addStandardProduct(f);
    Editor e("dc1");
    e.window->show();
    auto* tabs = e.window->ctl<QTabWidget>("SSIndexTab1");
    const bool backward = key == Qt::Key_Backtab || key == Qt::Key_PageUp;
    // Backward keys start on the last tab and forward keys on the first, so the walk has the whole
    // row of tabs ahead of it.
    tabs->setCurrentIndex(backward ? 7 : 0);
    QSet<int> seen;
    // Six of the eight tabs are visible, so sixteen presses go round more than twice and also
    // cover the step from one end to the other.
    for (int i = 0; i < 16; ++i) {
        QTest::keyClick(tabs, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        seen.insert(tabs->currentIndex());
    }
    QVERIFY(!seen.contains(1) && !seen.contains(3));
    // The walking keys must have visited each visible tab as well, otherwise a key that does
    // nothing would pass.
    if (walks)
        QCOMPARE(seen, QSet<int>({0, 2, 4, 5, 6, 7}));
    // Nor by a click on where the tab would be: the shown tab stays.
    tabs->setCurrentIndex(4);
    // Tab 3 is hidden, so this request must be ignored and tab 4 stays current.
    tabs->setCurrentIndex(3);
    QCOMPARE(tabs->currentIndex(), 4);
}

// The page is the editor tab that holds the box. It is -1 for the other two windows, which the
// test opens without choosing a tab.
void TestEditor::tabLeavesMultiLineBoxes_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("page");
    QTest::newRow("editor brief notes") << "frmNewItem" << "TxBriefNote" << 0;
    QTest::newRow("editor description") << "frmNewItem" << "TxtNote" << 2;
    QTest::newRow("editor closeout text") << "frmNewItem" << "TxtGeneralCap" << 6;
    QTest::newRow("multimedia note") << "FrmBSD" << "TxtBSDNote" << -1;
    QTest::newRow("multimedia display note") << "FrmBSD" << "TxtBSDDisNote" << -1;
    QTest::newRow("unit note") << "FrmUnit" << "TxtBSDDisNote" << -1;
}

void TestEditor::tabLeavesMultiLineBoxes()
{
    QFETCH(QString, window);
    QFETCH(QString, box);
    QFETCH(int, page);
    ProductFixture f;
    addStandardProduct(f);
    std::unique_ptr<QWidget> w;
    if (window == "frmNewItem") {
        CurrentProductId = "dc1";
        auto* editor = new frmNewItem;
        editor->EdRs = true;
        editor->Form_Load();
        // The page is chosen before the window is shown, so the box is visible by the time it has
        // to take the focus.
        editor->ctl<QTabWidget>("SSIndexTab1")->setCurrentIndex(page);
        w.reset(editor);
    } else if (window == "FrmBSD") {
        w = std::make_unique<FrmBSD>();
    } else {
        w = std::make_unique<FrmUnit>();
    }
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    // Searched as a plain QWidget because the boxes are not all of the same class, as the reading
    // of the content below also shows.
    QWidget* text = w->findChild<QWidget*>(box);
    QVERIFY(text);
    // A window can open with its boxes locked, and a disabled widget cannot take the focus.
    text->setEnabled(true);
    // Both directions are tried, and the focus is set again each time because the first key has
    // moved it away.
    for (Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::ShiftModifier}) {
        text->setFocus();
        QVERIFY(text->hasFocus());
        QTest::keyClick(text, modifier == Qt::ShiftModifier ? Qt::Key_Backtab : Qt::Key_Tab, modifier);
        QVERIFY(!text->hasFocus());
    }
    // A QTextEdit is read directly. Another text widget is read through its plainText property,
    // which avoids depending on its class.
    const QString content = qobject_cast<QTextEdit*>(text) ? qobject_cast<QTextEdit*>(text)->toPlainText()
                                                            : text->property("plainText").toString();
    // A box could both insert a tab and lose the focus, so the content is checked separately.
    QVERIFY(!content.contains('\t'));
}

void TestEditor::fixedBorderAndVolumeCaptions_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("caption");
    QTest::newRow("cubic metres") << 0 << "NumCBM" << "LblCBM";
    QTest::newRow("cubic feet") << 1 << "NumCBF" << "LblCBF";
}

void TestEditor::fixedBorderAndVolumeCaptions()
{
    QFETCH(int, unit);
    QFETCH(QString, box);
    QFETCH(QString, caption);
    ProductFixture f;
    addStandardProduct(f);
    // Set before the editor is built, since the option decides which of the two volume boxes and
    // captions is shown.
    VolumeUnit = unit;
    Editor e("dc1");
    e.window->show();
    const Qt::WindowFlags flags = e.window->windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    // Equal minimum and maximum sizes are what stops the user from resizing the window.
    QCOMPARE(e.window->minimumSize(), e.window->maximumSize());
    // Each volume caption shown stands beside its own box, on its row.
    e.window->ctl<QTabWidget>("SSIndexTab1")->setCurrentIndex(5);
    for (const QString& name : {QString("LblCBM"), QString("LblCBF")}) {
        auto* label = e.window->ctl<QLabel>(name);
        // Just the caption of the chosen unit may be visible, so the loop checks the hidden one as
        // well.
        QCOMPARE(label->isVisible(), name == caption);
    }
    auto* label = e.window->ctl<QLabel>(caption);
    auto* input = e.window->ctl<QLineEdit>(box);
    QVERIFY(input->isVisible());
    // Compares the vertical centres with a tolerance of 4 pixels, since a label and a box on one
    // row may differ in height.
    QVERIFY(qAbs(label->geometry().center().y() - input->geometry().center().y()) <= 4);
    // Puts the shared option back, because slots that follow read the same global.
    VolumeUnit = 0;
}

// Edits the raw-material grid through its model, first with refused values and then with a valid
// one, and follows the result through the totals into the stored prices.
void TestEditor::costGrids()
{
    ProductFixture f;
    addStandardProduct(f);
    f.insert("ComponentValue", {{"PictId", "dc1"}, {"ComponentName", "Gold"}, {"ComponentQty", 2},
                                {"ComponentRate", 10}, {"ComponentValue", 20}, {"ComponentId", 5}});
    Editor e("dc1");
    QCOMPARE(e.box("TxtTotPrice")->text(), QString("20.00"));
    // The cost sheet alone would suggest 20. Loading must leave the stored net price of 90 in the
    // box until the user changes the sheet.
    QCOMPARE(e.box("TxtPrice")->text(), QString("90.00"));   // the stored prices, read after the cost sheet
    QAbstractItemModel* grid = e.window->ctl<QTableView>("GrdComponent")->model();
    const QModelIndex quantity = grid->index(0, 3);
    for (const char* refused : {"", "abc", "-1"}) {
        // A refused edit returns false and gives a message, and the cell keeps its previous
        // quantity.
        QVERIFY(!grid->setData(quantity, QString::fromLatin1(refused)));
        QCOMPARE(f.prompts().lastMessage(), QString("Fill valid Quantity"));
    }
    // A rate that reads as no number is refused, never counted as 0.
    const QModelIndex rate = grid->index(0, 4);
    // The text ends in the letter O and not in a zero. Reading just its beginning would quietly
    // turn the rate of 10 into 1.
    QVERIFY(!grid->setData(rate, QString("1O")));
    QCOMPARE(f.prompts().lastMessage(), QString("Fill valid Rate"));
    QCOMPARE(grid->index(0, 4).data(Qt::EditRole).toDouble(), 10.0);
    {
        // On a Swiss desktop a lone comma before three digits reads two ways.
        const LocaleScope swiss(QStringLiteral("de_CH"));
        QVERIFY(!grid->setData(rate, QString("1,234")));
        QCOMPARE(f.prompts().lastMessage(),
                 QString("\"1,234\" could be read as 1.234 or as 1234; please type the one you mean."));
    }
    // Checked after all the refusals: 2 x 10 is still 20, so none of them reached the totals.
    QCOMPARE(e.box("TxtTotPrice")->text(), QString("20.00"));
    QVERIFY(grid->setData(quantity, "3"));
    // 3 x 10 = 30. With no charges and no margin the total cost and the selling price are the same
    // 30.
    QCOMPARE(e.box("TxtTotPrice")->text(), QString("30.00"));
    QCOMPARE(e.box("TxtTotCost")->text(), QString("30.00"));
    QCOMPARE(e.box("TxtSellPrice")->text(), QString("30.00"));
    e.window->cmdSave_Click();
    QCOMPARE(f.count("ComponentValue", "ComponentQty = 3 AND ComponentValue = 30"), 1);
    // The total cost is copied into the product row by the same save.
    QCOMPARE(f.value("SELECT GValue FROM tblPictures").toDouble(), 30.0);
    // A changed cost sheet carries its selling price into the price boxes; the discount stays.
    QCOMPARE(f.value("SELECT PriceInd FROM tblPictures").toDouble(), 30.0 - 10.0);
}

// Stored names begin with the product id and an underscore. JPEG and BMP files end in .jpg, and a
// GIF keeps its type only when the option says so.
void TestEditor::closeoutNamesAndPattern_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("keepGif");
    QTest::addColumn<QString>("stored");
    QTest::newRow("jpeg") << "a.jpeg" << true << "dc7_a.jpg";
    QTest::newRow("gif kept") << "b.gif" << true << "dc7_b.gif";
    QTest::newRow("gif converted") << "b.gif" << false << "dc7_b.jpg";
    QTest::newRow("bmp") << "c.bmp" << true << "dc7_c.jpg";
}

void TestEditor::closeoutNamesAndPattern()
{
    QFETCH(QString, file);
    QFETCH(bool, keepGif);
    QFETCH(QString, stored);
    ProductFixture f;
    KeepGifOriginal = keepGif;
    // The picture is written in the format its name claims, since the name alone would not make it
    // a valid picture.
    const QByteArray format = file.endsWith("gif") ? "GIF" : (file.endsWith("bmp") ? "BMP" : "JPG");
    const QString path = f.writePicture("src/" + file, 30, 30, format);
    QCOMPARE(frmMoreImgs::StoredName("dc7", path, nullptr), stored);

    // The flags stand for PNG, GIF, BMP, JPG, TIF and PSD in that order. JPG and TIF each add two
    // patterns, so three flags give four patterns here.
    const bool design[6] = {false, true, true, true, false, false};
    QCOMPARE(frmMoreImgs::FilterPattern(design), QString("*.GIF;*.BMP;*.JPG;*.jpeg"));
    const bool none[6] = {};
    // With no type chosen the pattern names an extension meant to match nothing; an empty pattern
    // could be taken as no filter at all.
    QCOMPARE(frmMoreImgs::FilterPattern(none), QString("*.no_files"));
    const bool all[6] = {true, true, true, true, true, true};
    QCOMPARE(frmMoreImgs::FilterPattern(all), QString("*.PNG;*.GIF;*.BMP;*.JPG;*.jpeg;*.TIF;*.tiff;*.PSD"));
}

// Takes pictures from a folder list to the stored copies and back: list, select all, add, refresh
// the thumbnails, delete one.
void TestEditor::closeoutAddListAndDelete()
{
    ProductFixture f;
    f.addProduct("dc7", {{"ItemName", "Vase"}});
    f.writePicture("pics/one.jpg", 40, 40, "JPG");
    f.writePicture("pics/two.JPEG", 40, 40, "JPG");
    // Its name passes the filter but its content does not, so it must not appear in the list.
    f.env().writeFile("pics/fake.jpg", "not a picture");
    // The window takes its product from this shared id, so it is set before the window is created.
    DialogProductId = "dc7";
    frmMoreImgs w;
    QCOMPARE(w.windowTitle(), QString("Add additional graphics for Vase"));
    w.setFolder(QDir(f.env().drive()).filePath("pics"));
    w.Fill_Lstview();
    auto* list = w.ctl<QTreeWidget>("LstView");
    QCOMPARE(list->topLevelItemCount(), 1);   // .JPEG only after a type box is clicked; fake.jpg is no picture
    w.ChkExt_Click();
    QCOMPARE(list->topLevelItemCount(), 2);
    w.CmdAddSel_Click();   // nothing checked: nothing added
    QCOMPARE(f.count("tblCloseout"), 0);
    auto* all = w.ctl<QCheckBox>("ChkAll");
    all->setChecked(true);
    // setChecked changes the tick but does not emit clicked, so the handler that ticks the list is
    // called explicitly.
    w.ChkAll_Click();
    QCOMPARE(all->text(), QString("Deselect All"));
    w.CmdAddSel_Click();
    QCOMPARE(f.count("tblCloseout", "PictId='dc7'"), 2);
    QVERIFY(QFileInfo::exists(f.data("Closeout/dc7_one.jpg")));
    // The file was called two.JPEG, and its copy gets the usual lower-case .jpg ending.
    QVERIFY(QFileInfo::exists(f.data("Closeout/dc7_two.jpg")));

    w.CmdRefresh_Click();
    auto* thumbs = w.ctl<QListWidget>("thumbview");
    QCOMPARE(thumbs->count(), 2);
    thumbs->item(0)->setCheckState(Qt::Checked);
    // The confirmation is queued before the click. Without a Yes the selected graphics would stay.
    f.prompts().answer(zk::MsgResult::Yes);
    w.CmdDelSel_Click();
    QCOMPARE(f.prompts().lastMessage(), QString("Are you sure about the deletion of selected additional graphics?"));
    QCOMPARE(thumbs->count(), 1);
    // The row has to go together with its thumbnail, leaving one of each.
    QCOMPARE(f.count("tblCloseout"), 1);
}

void TestEditor::closeoutPngAndKeyboardFolderChoice()
{
    ProductFixture f;
    f.addProduct("dc7", {{"ItemName", "Vase"}});
    f.writePicture("shots/a.png", 40, 40, "PNG");
    f.writePicture("shots/b.jpg", 40, 40, "JPG");
    DialogProductId = "dc7";
    frmMoreImgs w;
    w.show();
    // The geometry checks below need the window laid out on the screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // PNG starts the lower row, unticked; no type box lies over another.
    auto* png = w.ctl<QCheckBox>("ChkExt(0)");
    QVERIFY(!png->isChecked());
    for (int i = 1; i < 6; ++i)
        QVERIFY2(!png->geometry().intersects(w.ctl<QCheckBox>(QString("ChkExt(%1)").arg(i))->geometry()),
                 qPrintable(QString::number(i)));
    // childAt returns the topmost child at a point, so getting the box itself shows that nothing
    // else covers its centre.
    QCOMPARE(png->parentWidget()->childAt(png->geometry().center()), png);
    // A folder chosen with the keyboard lists its pictures.
    auto* tree = w.ctl<QTreeView>("DirTree");
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    tree->setFocus();
    // Moving the current index is what the arrow keys do in a tree. No mouse click is sent, so the
    // list must react to the change of the current folder.
    tree->selectionModel()->setCurrentIndex(model->index(QDir(f.env().drive()).filePath("shots")),
                                            QItemSelectionModel::ClearAndSelect);
    auto* list = w.ctl<QTreeWidget>("LstView");
    QCOMPARE(list->topLevelItemCount(), 1);   // b.jpg
    QTest::mouseClick(png, Qt::LeftButton);
    QVERIFY(png->isChecked());
    // Ticking the type refreshes the list at once, without choosing the folder again.
    QCOMPARE(list->topLevelItemCount(), 2);   // and a.png
}

// Copies are named from the product id, the typed name and the file's extension, all in the shared
// folder BSDA. Two products can therefore arrive at the same name, and the test covers that case,
// a name with a path in it, and a link.
void TestEditor::multimediaCopies()
{
    ProductFixture f;
    const QString song = f.env().writeFile("media/song.mp3", "one");
    const QString other = f.env().writeFile("media/other.mp3", "two");
    FrmBSD w;
    w.Productid = "dc1";
    w.CmdAdd_Click();
    w.ctl<QLineEdit>("TxtBSDName")->setText("2a");
    w.ctl<QLineEdit>("TxtBSDPath")->setText(song);
    w.CmdSave_Click();
    // "dc1" and "2a" are joined without a separator, which gives dc12a.mp3, the same name that
    // "dc12" and "a" would give.
    QCOMPARE(f.value("SELECT FileName FROM TblDisplayBigSizeNote WHERE IDPict='dc1'").toString(), QString("dc12a.mp3"));
    // Product dc12 with the name "a" would share the name: it gets its own.
    FrmBSD w2;
    w2.Productid = "dc12";
    w2.CmdAdd_Click();
    w2.ctl<QLineEdit>("TxtBSDName")->setText("a");
    w2.ctl<QLineEdit>("TxtBSDPath")->setText(other);
    w2.CmdSave_Click();
    // The second copy gets a number in brackets, and the row stores that changed name so that it
    // still points to its own file.
    QCOMPARE(f.value("SELECT FileName FROM TblDisplayBigSizeNote WHERE IDPict='dc12'").toString(),
             QString("dc12a (2).mp3"));
    QFile first(f.data("BSDA/dc12a.mp3"));
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), QByteArray("one"));   // not overwritten
    QVERIFY(QFileInfo::exists(f.data("BSDA/dc12a (2).mp3")));

    // A typed name with a path in it stays inside BSDA.
    FrmBSD w3;
    w3.Productid = "dc3";
    w3.CmdAdd_Click();
    w3.ctl<QLineEdit>("TxtBSDName")->setText("/../../../escape");
    w3.ctl<QLineEdit>("TxtBSDPath")->setText(song);
    w3.CmdSave_Click();
    const QString stored = f.value("SELECT FileName FROM TblDisplayBigSizeNote WHERE IDPict='dc3'").toString();
    // Neither a separator nor a double dot may remain in the stored name, since it is appended to
    // the folder path as it stands.
    QVERIFY(!stored.contains('/') && !stored.contains(".."));
    QVERIFY(QFileInfo::exists(f.data("BSDA/" + stored)));
    QVERIFY(!QFileInfo::exists(QDir(f.env().drive()).filePath("escape.mp3")));

    // A link stores no file.
    FrmBSD w4;
    w4.Productid = "dc4";
    w4.CmdAdd_Click();
    w4.ctl<QRadioButton>("OptWL(0)")->setChecked(true);
    // The option is set by code, so its click handler is called explicitly to switch the window
    // from file to link.
    w4.OptWL_Click();
    w4.ctl<QLineEdit>("TxtBSDName")->setText("site");
    w4.ctl<QLineEdit>("TxtBSDPath")->setText("https://example.com/a.mp3");
    w4.CmdSave_Click();
    // In SQL, joining a null to a text gives null, so the expected "0|" also shows that the file
    // name is stored as an empty text.
    QCOMPARE(f.value("SELECT WLFile || '|' || FileName FROM TblDisplayBigSizeNote WHERE IDPict='dc4'").toString(),
             QString("0|"));
}

// Checks the two name rules when adding a document, then a deletion in which two products name the
// same stored file.
void TestEditor::multimediaValidationAndDelete()
{
    ProductFixture f;
    f.addProduct("dc1", {{"ItemCode", "A-12"}});
    const QString song = f.env().writeFile("media/song.mp3", "x");
    f.writeData("BSDA/shared.mp3", "x");
    const qint64 mine = f.insert("TblDisplayBigSizeNote", {{"IDPict", "dc1"}, {"DesName", "Tune"}, {"DesPath", song},
                                                           {"WLFile", -1}, {"FileName", "shared.mp3"}});
    // This second row belongs to another product and names the same file. It is the reason the
    // file must survive the deletion below.
    f.insert("TblDisplayBigSizeNote", {{"IDPict", "dc9"}, {"DesName", "Tune"}, {"FileName", "shared.mp3"}});
    FrmBSD w;
    w.Productid = "dc1";
    w.show();
    QCOMPARE(w.windowTitle(), QString("Multimedia Files(A-12)"));
    // On opening, the window selects the product's existing document, so its id matches the row
    // inserted above.
    QCOMPARE(w.Documentid, mine);
    w.CmdAdd_Click();
    w.ctl<QLineEdit>("TxtBSDName")->setText("   ");
    w.CmdSave_Click();
    QCOMPARE(f.prompts().lastMessage(), QString("Fill Name/Title."));
    // Differs from the stored "Tune" in case only, and it still counts as a duplicate within the
    // product.
    w.ctl<QLineEdit>("TxtBSDName")->setText("tune");
    w.ctl<QLineEdit>("TxtBSDPath")->setText(song);
    w.CmdSave_Click();
    QCOMPARE(f.prompts().lastMessage(), QString("Fill document title"));
    // Leaves the add mode, so that the deletion below starts from the normal state of the window.
    w.CmdCancel_Click();
    // Deleting the document keeps the file another row names.
    w.Documentid = mine;
    // Deleting asks first, so the Yes is queued before the click.
    f.prompts().answer(zk::MsgResult::Yes);
    w.CmdDelete_Click();
    QCOMPARE(f.count("TblDisplayBigSizeNote", "IDPict='dc1'"), 0);
    QVERIFY(QFileInfo::exists(f.data("BSDA/shared.mp3")));
}

// The moc include that follows supplies the meta-object code for the test class defined above,
// through which QtTest finds the private slots by name.
QTEST_MAIN(TestEditor)
#include "tst_editor.moc"
