#pragma once
// Menu profiles: the Enabled values that each of the eight profiled child
// windows gives the main window's six tool buttons and 61 menu items when it
// becomes the active window, followed by the guest gate.
//
// The eight windows: frmMain, FrmAlbumAll, FrmFullScale, frmMainSearch,
// FrmReport, FrmCustOffer, FrmMapEditor, FrmProjActions. Each calls
// SetMenuProfile(its name) from its activation (and frmMain / FrmProjActions
// from their load as well).
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Applies the named window's profile to the main window, then MDIFormCat::mnuongest.
// A name without a profile changes nothing.
void SetMenuProfile(const QString& windowName);

// The profile as a list of (item or button name, enabled), in the order applied.
QList<QPair<QString, bool>> MenuProfileValues(const QString& windowName);
QStringList ProfiledWindows();

// The 29 menu items the guest gate disables, in its order.
const QStringList& GuestGateItems();
