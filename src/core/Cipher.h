#pragma once
// Passwords and the text cipher.
//
// A password is stored as a salted Argon2id hash of its lower-cased text
// (HashPassword) and checked with VerifyPassword. CipherText is the program's
// keyed text cipher; the spreadsheet program applies it, with the key word of
// CoreSettings::PasswordKeyWord(), to the stored password to derive the
// password of its sheets.
#include <QString>

// The keyed cipher. When keyWord is empty it is set to "BrassFalcon" (the
// caller's variable receives it). Characters map through the Windows-1252 code
// page; the result holds characters of codes 100 to 199. Never fails: any
// failure returns "".
QString CipherText(const QString& text, QString& keyWord);
// Removes every space from text in place and returns the result.
QString RemoveSpaces(QString& text);

// The stored form of a password: a salted Argon2id hash string of the
// lower-cased password. Empty on failure.
QString HashPassword(const QString& password);
// True when the lower-cased password matches the stored hash.
bool VerifyPassword(const QString& password, const QString& stored);
