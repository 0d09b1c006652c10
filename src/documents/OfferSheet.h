#pragma once
// The customer offer sheet without its window: the item grid's row store
// (13 columns in a fixed order), its cell checks, row computation and totals,
// and the save of an offer into OfferDetail / OfferItem.
//
// Row store columns (OfferItemArray):
//   0 per-unit volume (CBM or CBF by VolumeUnit)   7 Amount
//   1 PictId                                        8 Volume
//   2 product name (CoName)                         9 M.O.Qty.
//   3 Comments (ExportName)                        10 PictFileName
//   4 ItemId (0 for a basket product)              11 Weight (ProductWeight)
//   5 Qty.                                         12 include flag (1 / 0)
//   6 Price
// followed by the filler's marker columns 13-15, which the grid hides.
//
// Numbers typed into the grid are read strictly: digits with "." as the
// decimal mark, nothing else (no sign, no grouping comma), whatever the locale.
#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace zk {
class XArray;
}

namespace OfferCol {
enum : int {
    UnitVolume = 0, PictId = 1, Product = 2, Comments = 3, ItemId = 4, Quantity = 5, Price = 6, Amount = 7,
    Volume = 8, MinOrder = 9, PictFileName = 10, Weight = 11, Include = 12, Count = 13
};
}

// How the grid is filled.
enum class OfferGridMode { NewFromBasket, Existing, ExistingWithBasket };

// The thirteen field names of the fill for a mode and volume unit, plus the spare.
QStringList OfferGridFieldNames(OfferGridMode mode, int volumeUnit);

// Fills `store` for the mode (offerId for the existing modes). Errors reach the caller.
void LoadOfferItems(zk::XArray& store, OfferGridMode mode, const QString& offerId, int volumeUnit);

// The check of a value about to be committed into a column: the message that
// refuses it, or an empty text when it is accepted (columns without a check
// accept everything). Numbers are read as typed under the desktop's locale
// (NumberInput); a negative one is refused.
QString CheckOfferCell(int column, const QString& text);

// A cell as the grid shows it and its editor starts with: numbers by the
// number rule under the desktop's locale (prices and amounts in the
// "Standard" form, two decimals and grouping; others as the value needs),
// texts as they are.
QString OfferCellText(const QVariant& value, int column);

// The value a typed text commits into a column: the comment as typed, a blank
// as an empty text, a number as the number it reads as.
QVariant OfferCellValue(int column, const QString& text);

// A stored cell as a number: numbers as they are, texts read with "." as the
// decimal mark, Null and blank as 0. A text that is no number throws 13.
double OfferCellNumber(const QVariant& value);

// The product's current ItemWeight (0 when missing or empty).
double FunGetItemWeight(const QString& productId);

// The row computation of one row of the store: blank quantity and price become
// 0, amount = qty x price, volume = qty x per-unit volume when that is not 0,
// weight = qty x the product's weight.
void ComputeOfferRow(zk::XArray& store, int row);

struct OfferTotals {
    double amount = 0;
    double volume = 0;
};
// Totals over the included rows (column 12 not 0).
OfferTotals CalculateOfferTotals(const zk::XArray& store);
// The totals as shown, with the locale's marks: "1,234.50", "-1,234.50" (en).
QString FormatTotalAmount(double value);
QString FormatTotalVolume(double value);   // "0.3600"

// The offer header as the dialog holds it.
struct OfferHeader {
    int customerId = 0;
    QString offerId;
    QDate offerDate;                 // null: no date
    QString currency;                // OriginCountry
    QString poLoad, poDischarge, tPayDelivery, poDelivery, edSchedule, fDestinCountry;
    std::array<QString, 6> notes;
};

// True when an OfferDetail row has this id.
bool OfferExists(const QString& offerId);

// Stores the offer in one transaction: the header (updated when `editing` and
// the row of `offId` exists, else inserted), the storable lines of `store`
// (included, quantity, rate and amount not 0) with their product snapshot,
// then the weights of every offer line from the products. Blank numeric cells
// become 0 in the store. Returns the saved offer's id. On any failure the
// transaction is rolled back and the error is thrown.
QString SaveOffer(const OfferHeader& header, bool editing, const QString& offId, zk::XArray& store);

// The standing offer notes of the single Label row (nothing when the table does
// not hold exactly one row).
std::optional<std::array<QString, 6>> LoadDefaultOfferNotes();
void StoreDefaultOfferNotes(const std::array<QString, 6>& notes);

// Deletes an offer's header and lines in one transaction.
void DeleteOfferRows(const QString& offerId);
