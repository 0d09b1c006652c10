#pragma once
// The windows of the program-wide settings and master records, as the main
// window opens them. Each shows its window modally over `owner` and returns
// when it closes; nothing is set before and nothing is read back: the windows
// work on the database and the shared state.
//
//   "Options / Configuration Setting" (MnuInfo)   ShowConfigurationEditor  (FrmMaster)
//   "Business Details" (mnucoInfo)                ShowCompanyProfile       (FrmPersonInfo)
//   "New &Customer" (MnuAddCust),
//   "&Customer Details" (MnuCust)                 ShowCustomerMaster       (frmCustomersMaster)
//
// The secured-mode test (AdminMode) and, for "&Customer Details", the
// product test belong to the menu command; these functions open the window.
class QWidget;

// The configuration editor. A completed save refreshes the shared option
// values (LoadOptions).
void ShowConfigurationEditor(QWidget* owner = nullptr);
// The company profile with its FAQ and terms documents.
void ShowCompanyProfile(QWidget* owner = nullptr);
// The customer master, in its browsing state. When it closes while the
// customer-offer window is the active child, that window's customer choice is
// filled again.
void ShowCustomerMaster(QWidget* owner = nullptr);
