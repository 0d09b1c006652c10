#pragma once
// Program settings in registry.ini: the tip-of-the-day switch and the
// help-file registration (registry keys under the local machine root), and in
// the program's group [Program] the two values of the password rules that the
// program does not build in: the default administrator password and the key
// word of the text cipher.
#include <QString>

namespace CoreSettings {

// The program's key and its values.
inline const QString kProductKey = QStringLiteral("Software\\Zomel! eKalto\\Zomel! eKalto");
inline const QString kShowTipsValue = QStringLiteral("Show Tips at Startup");
inline const QString kDefaultPasswordValue = QStringLiteral("DefaultAdminPassword");   // [Program]
inline const QString kKeyWordValue = QStringLiteral("CipherKeyWord");                  // [Program]
inline const QString kHelpParentKey = QStringLiteral("Software\\Microsoft\\Windows");
inline const QString kHelpKey = QStringLiteral("Software\\Microsoft\\Windows\\HTML.Help");
inline const QString kHelpProbeKey = QStringLiteral("Software\\Microsoft\\Windows\\eKalto.chm");

// The default administrator password (given to the built-in "Admin" row).
QString DefaultAdminPassword();
// The key word of CipherText (the spreadsheet program derives its sheet
// password with it from the stored password).
QString PasswordKeyWord();
// Writes the two password settings with their first values when they are
// missing (run by the start sequence); existing values are kept.
void EnsurePasswordSettings();

// The tip-of-the-day switch: 1 shows the tip at start; missing counts as 1.
int ReadTipSwitch();
bool WriteTipSwitch(int value);
// Creates the product key with "Show Tips at Startup" = 1 when the key is
// missing; an existing key is left untouched.
void EnsureTipSwitch();
// Registers the help file (string value "eKalto.chm" under HTML.Help) unless
// the probe key exists. Failures are silent.
void RegisterHelpFile(const QString& helpFilePath);

}  // namespace CoreSettings
