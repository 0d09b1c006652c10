#pragma once
// The albums without their windows: the header and the basket copy, the
// album's items for the thumbnail pane, deletion, the album's products into the
// basket, and the album's own prices.
//
// Every value reaches SQL bound. Routines that write several rows run in one
// transaction: a failure writes nothing and reaches the caller as zk::AppError.
#include "core/ThumbPages.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace Albums {

// Messages of the album windows.
inline const QString kNameRefusal = QStringLiteral(
    "Fill unique name for customer /event driven album title. Use of character ['] and/or word [thumb] in the album "
    "title is not allowed. ");
inline const QString kNameMissing = QStringLiteral("Enter the customer /event driven album name.");
inline const QString kBasketEmpty = QStringLiteral(
    "There are no products in selection basket. There must be atleast one product in selection basket for this "
    "operation.");
inline const QString kFillDiscount = QStringLiteral("Fill discount sum.");
inline const QString kNumbersOnly = QStringLiteral("Fill the numbers only without any currency or comma etc.");
inline const QString kSelectProduct = QStringLiteral("First select catalog product.");
inline const QString kDecreaseTooLarge =
    QStringLiteral("A decrease of 100 percent or more would make the prices zero or negative. Fill a smaller decrease.");
inline const QString kPriceNotZero = QStringLiteral("price can not be zero.");
inline const QString kFillPrice = QStringLiteral("Fill the price.");

inline constexpr int kNameLength = 30;     // album name and author, as typed

// ---------------------------------------------------------------------------
// Header and basket copy

struct Header {
    QString name;
    QString author;
    QString notes;
};

// The name box's rule when it is left: no apostrophe, and not the word THUMBS
// on its own (any letter case, blanks around it ignored).
bool NameAllowed(const QString& name);
// True when an album other than `albumId` has `name` (compared without regard
// to letter case). Throws.
bool NameTaken(int albumId, const QString& name);
// True when the selection basket holds a row. Throws.
bool BasketHasRows();
// The header of an album; false when there is none. Throws.
bool LoadHeader(int albumId, Header& header);

// Writes the header of album `albumId` (0 or an album that is gone: a new one)
// with the trimmed name, the author and notes only when given (an empty box
// keeps what is stored), the date of now; then re-makes the album's items from
// the basket: every basket product whose Flag is not set, once, in display
// order, with a copy of its catalogue data and prices; empty album prices
// everywhere become 0. One transaction. Returns the album's id. Throws.
int SaveAlbum(int albumId, const Header& header);

// Deletes the album's header and its items (nothing else). One transaction. Throws.
void DeleteAlbum(int albumId);
// Deletes one album item. Throws.
void DeleteItem(int itemId);
// Adds every active, unflagged product of the album that the basket lacks, in
// display order, with the item's own comments as the basket text. Throws.
void AddAlbumToBasket(int albumId);

// ---------------------------------------------------------------------------
// The album's products for the thumbnail pane (display order)

struct PageItem {
    int itemId = 0;
    ThumbRecord record;
};
int ItemCount(int albumId);
// Products offset+1 .. offset+limit, one query.
QVector<PageItem> PageItems(int albumId, int offset, int limit);

// ---------------------------------------------------------------------------
// Prices

enum class Direction { Increase, Decrease };

// An album price as the price grid shows it: the "Standard" form (grouping,
// two decimals) with the desktop's marks; "" for an empty cell, a text that
// is no number as it is. Stored prices are not changed by it.
QString PriceText(const QVariant& price);

// The refusal of a percentage run ("" when it may run): the box's text, the
// direction and the number of chosen products. `percent` gets the value read.
QString PercentageRefusal(const QString& text, Direction direction, int chosenCount, double* percent);
// Raises or lowers PriceInd of the chosen products' items of the album by
// `percent`, then makes MainPrice equal to PriceInd for every item of the album
// and refreshes the chosen products' copies. One transaction. Throws.
void ApplyPercentage(int albumId, const QStringList& productIds, double percent, Direction direction);
// Sets the typed prices (product id, price; prices of 0 or less are passed
// over), then as ApplyPercentage. One transaction. Throws.
void ApplyPrices(int albumId, const QList<QPair<QString, double>>& prices, const QStringList& productIds);

struct ItemPrice {
    bool found = false;
    double price = 0;
    QString code;
    QString name;
};
ItemPrice LoadItemPrice(int itemId);
// Sets PriceInd and MainPrice of one album item (whose product still exists)
// and refreshes the product's copies. One transaction. Throws.
void SetItemPrice(int itemId, double price);

}  // namespace Albums
