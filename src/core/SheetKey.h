#pragma once
// The per-installation key of workbook sheet protection.
//
// Both programs derive the password of the protected workbook sheets from one
// random key that is made once per installation and kept in its own file
// `sheet.key` (mode 0600) beside registry.ini. The key is only ever read into
// memory; the password worked out from it is never stored. A key file that
// others may read, or one of the wrong form, is refused.
#include "platform/SettingsFile.h"

#include <QString>

namespace SheetKey {

// File name of the key, beside the settings file.
inline const QString kFileName = QStringLiteral("sheet.key");
// Number of characters of a key (letters and digits). The sheet password
// worked out from it has 15 characters, the most the classic sheet-password
// hash takes in full.
inline constexpr int kLength = 10;

QString KeyFilePath(const QString& settingsPath = zk::RegistryFilePath());
// The key; empty when there is none or the file is refused.
QString Read(const QString& settingsPath = zk::RegistryFilePath());
// The key, made (and written with mode 0600) when there is no file yet.
// Empty when it can be neither read nor made.
QString ReadOrCreate(const QString& settingsPath = zk::RegistryFilePath());

}  // namespace SheetKey
