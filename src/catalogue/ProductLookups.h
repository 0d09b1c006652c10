#pragma once
// Small product lookups shared by window captions and the album window.
#include <QString>

// The product's ItemCode; "" when there is no such product (a Null code reads
// as ""). Throws on a database failure.
QString GetProductCode(const QString& productId);

// True when AlbumItem has a row with both the album id and the item id.
// Throws on a database failure.
bool AlbumItemExists(int albumId, int itemId);

// The PictId of the album item; "" when there is none. Reports its own errors
// (then "").
QString GetAlbumItemPictId(int itemId);
