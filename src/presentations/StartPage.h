#pragma once
// Opening a published presentation in the desktop's browser.
#include <QString>

// Opens the start page of the presentation in `folder` for its kind
// (icatalog.htm, eoffer.htm, eorder.htm, ealbum.htm, store.htm, catalog.htm,
// salescampaign.htm for kinds 1 to 7, index.htm for any other kind); when that
// page does not exist, home.htm, else index.htm; nothing when none exists.
// Returns the page opened, "" when none.
QString OpenPresentationStartPage(const QString& folder, int kind);
// The page that OpenPresentationStartPage would open ("" when none).
QString PresentationStartPage(const QString& folder, int kind);
