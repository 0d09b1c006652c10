#pragma once
// The parts of the design settings wizard that need no window: the alt-text
// tokens, the font format text, the colour dialog's palette and options word,
// the measuring of special thumbnails, the presentation's product order and
// category tree, and its special collections.
//
// Every statement binds its values. Routines that write several rows run in
// one transaction (nested in the caller's when there is one). Database errors
// (zk::AppError) reach the caller unless a comment says otherwise.
#include <QByteArray>
#include <QFont>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace Wizard {

// ---------------------------------------------------------------------------
// Alt-text tokens

// Items of the short list (thumbnail tool tip, detail picture alt text) and of
// the long list (detail page title), in list order; FrmWizard::SetAltText and
// FrmWizard::GetAltText map them to the stored tokens.
const QStringList& ShortAltItems();
const QStringList& LongAltItems();

// ---------------------------------------------------------------------------
// Font format text: "<markup>quisp</markup>^Name=... size=... color=..."

// The readable part of a stored format: the text after the first "^", the
// whole text when there is none.
QString FontFormatDescription(const QString& stored);
// A font name as it stands in a face attribute: in single quotes when it
// holds a blank ("'Times New Roman'"), else unchanged.
QString FontFace(const QString& name);
// The format text built from the editor's document body (the HTML between
// <body> and </body>), the font name, size and colour reported for the sample
// and whether it is bold. "" when either part came out empty.
QString BuildFontFormat(const QString& bodyHtml, const QString& fontName, const QString& size,
                        const QString& color, bool bold);
// The document body the sample "Quisp" gets when the user chose `font` in
// `color` in the font dialog (HTML size from the point size; bold, italic and
// underline as tags).
QString FontChoiceBody(const QFont& font, const QColor& color);
// HTML font size (1..7) of a point size.
int HtmlFontSize(qreal points);
// The whole format text for a font dialog choice ("" when the font has no family).
QString FontFormatFromChoice(const QFont& font, const QColor& color);

// ---------------------------------------------------------------------------
// Colour dialog

struct PickerChoices {
    bool border3D = false;
    bool noPalette = false, noWeb = false, noSystem = false;
    bool noAutoSelect = false;
    int webSort = 3;              // 0 alphabetical, 1 hue, 2 lightness, 3 saturation (list order)
    bool negativeSystem = true;
    bool extraSystem = true;
    bool replacePalette = false;
    bool lockedChoice = false;
};
// The picker's options word for the dialog's choices (centred horizontally always).
int PickerOptionsWord(const PickerChoices& c);
// The custom colour list: with none of the three exclusive boxes, the four
// fixed colours; otherwise the web-safe palette (when that box is checked,
// else empty) and the palette file's bytes (when that box is checked, else empty).
QVariantList CustomColorList(bool noCustom, bool webSafe, bool useFile, const QList<int>& webPalette,
                             const QByteArray& fileBytes);
// Most colours the picker's palette holds.
constexpr int MaxPaletteColors = 4000;
// Reads a palette file as bytes, up to MaxPaletteColors colours (4 bytes
// each). Returns false with `error` set when the file cannot be read or is empty.
bool ReadPaletteFile(const QString& path, QByteArray& bytes, QString& error);

// ---------------------------------------------------------------------------
// Thumbnails

// The size the presentation's special thumbnails need: the greater of the
// greatest height and width of the files measured (headers only), 0 when
// none could be measured. `kind` chooses where the products come from
// (2 offer, 3 supplier order, 4 album items; others the presentation's list).
int CustomThumbSize(const QString& projectId, int kind);

// ---------------------------------------------------------------------------
// Product order

struct ProductRow {
    QString name;
    int loadNo = 0;
    QString pictId;
    QString catId;
};

// The presentation's products in a given order and the rows the list shows:
// all of them, or those of one category (a subsequence of the whole order).
class ProductOrder {
public:
    // Refills from rows of (ItemName, PictId, CatId); load numbers from 1.
    void load(const QList<ProductRow>& rows);
    // The presentation's products in [Index] order.
    static QList<ProductRow> ReadProjectProducts(const QString& projectId);

    const QList<ProductRow>& all() const { return m_all; }
    int shownCount() const { return int(m_shown.size()); }
    const ProductRow& shown(int row) const { return m_all.at(m_shown.at(row)); }
    QString filter() const { return m_filter; }
    // Shows the products of one category ("Root": all).
    void setFilter(const QString& categoryTag);
    // Moves the shown row one place up or down, exchanging it with the row
    // shown next to it (so in a category view with the same category's
    // neighbour in the whole order). Returns the moved product's new shown
    // row, or -1 when nothing moved.
    int move(int shownRow, bool up);

private:
    void rebuildShown();
    QList<ProductRow> m_all;
    QList<int> m_shown;
    QString m_filter = QStringLiteral("Root");
};

// Writes [Index] 1..n in the order of `rows` (the presentation's rows only).
void UpdateIndexno(const QString& projectId, const QList<ProductRow>& rows);
// Numbers every product of the presentation by DateInDB (descending with
// `descending`). One transaction.
void SequenceByDate(const QString& projectId, bool descending);
// Takes products out of the presentation (Images and tblProjectCollection
// rows). One transaction.
void RemoveProjectProducts(const QString& projectId, const QStringList& pictIds);
// True when the presentation still has products in that category.
bool CategoryHasProjectProducts(const QString& projectId, const QString& categoryId);

// ---------------------------------------------------------------------------
// Special collections of the presentation

// The distinct collection ids of the presentation's tblProjectCollection rows
// whose product stands in Images.
QStringList ProjectCollectionIds(const QString& projectId);
// The products of a collection that the presentation holds in
// tblProjectCollection: (ItemName, IDPict), both trimmed.
QList<QPair<QString, QString>> CollectionItems(const QString& collectionId, const QString& projectId);
// Takes products out of one collection of the presentation. One transaction.
void RemoveCollectionItems(const QString& projectId, const QString& collectionId, const QStringList& pictIds);
// True when the presentation has products left in the collection.
bool CollectionHasProjectItems(const QString& collectionId, const QString& projectId);

// ---------------------------------------------------------------------------
// Background pictures

// <program folder>/bgimages
QString BackgroundFolder();
// A stored background path under another program folder's bgimages found
// again by its file name in ours; any other text unchanged.
QString RelocateBackground(const QString& stored);

}  // namespace Wizard
