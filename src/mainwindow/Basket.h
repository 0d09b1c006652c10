#pragma once
// The selection basket: table Enquiry, shared by every browsing window.
// One row per product (PictId, EnName, PathP, Content); rows leave it only
// through ClearSelectionBasket, a window's RemoveSelected and the picture
// pop-up's remove button.
#include "platform/Database.h"

#include <QString>

// Adds the product when it is active and not in the basket yet (no message otherwise).
void AddToBasket(const QString& productId);

// Runs "insert into Enquiry(PictId,EnName,PathP,Content) " followed by `selectPart`,
// which must deliver product key, display name, picture path and detail text in
// this order. Every value in `selectPart` is a bound parameter taken from `params`.
void InsertBasketRow(const QString& selectPart, const zk::Params& params = {});

// Empties the basket and calls RefreshList on the main window's active child.
void ClearSelectionBasket();

// The SQL expression of a basket row's picture path (the data folder, the
// separator and tblPictures.PictFileName); its one parameter is the data folder.
QString BasketPicturePathExpression();
