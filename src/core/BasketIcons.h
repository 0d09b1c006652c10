#pragma once
// The pictures of the selection basket's commands: a basket with a badge. The
// basket buttons of every browsing window show them, and the main window's
// basket menu items show the same pictures.
//
//   0  add the selected products (green +)    3  remove the chosen rows (red -)
//   1  add all products (green +)             4  empty the basket (red x)
//   2  add the page on show (blue +)
#include <QIcon>

// The picture of basket command `index` (0-4); an empty icon for another index.
QIcon BasketToolIcon(int index);
