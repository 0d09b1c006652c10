#pragma once
// File, folder, dialog and shell helpers.
#include <QString>
#include <QVariant>

class QWidget;

// Writes text (UTF-8, no line end added) to path, replacing the file through
// zk::WriteFileReplacing: a failed write keeps the old file. Reports its
// errors (naming the file and the reason) and returns false.
// Pages (.htm, .html) and scripts (.js) are encoded as WebFileBytes does.
bool WriteTextFile(const QString& text, const QString& path);
// The bytes a text file of the program is written as: UTF-8; a page
// (.htm/.html) declares UTF-8 first in its head (DeclareUtf8); a script (.js)
// is kept to 7-bit ASCII (JsAsciiOnly), so pages of any encoding load it alike.
QByteArray WebFileBytes(const QString& text, const QString& path);
// The part of path after its last separator ("/" or "\"); the whole path when
// it has none; "" when it ends with a separator. Reports its errors.
QString FileNameOfPath(const QString& path);
// The part of path before its last separator. A path without a separator gives
// "". Reports its errors.
QString ParentFolderOfPath(const QString& path);
// Removes \ / * ? " < > | and comma, then outer spaces; the caller's variable
// receives the result, which is also returned.
QString SanitizeFileName(QString& text);
// SanitizeFileName (the caller's variable receives that), then lower case
// without spaces.
QString SanitizeKey(QString& text);
// The program's e-mail address rules. Reports its errors (and refuses).
bool IsValidEmail(const QVariant& address);
// Freezes / releases the drawing of one window.
void LockUpdates(QWidget* window);
void UnlockUpdates();
// The folder browser; "" when cancelled.
QString BrowseForFolder(QWidget* owner, const QString& prompt);
// The open-file dialog; filter is "description|patterns|..." pairs; "" when
// cancelled.
QString OpenFileDialog(const QString& title, const QString& filter, const QString& defaultExtension);
// Opens (or prints) a document with its registered program. showCommand 0 is
// set to 1. Returns a code above 32 on success. Reports its errors (then 0).
int ShellOpenFile(const QString& file, bool print, int& showCommand);

// Makes a folder owner-only (0700) or a file owner-only (0600). Links are
// left alone. False when the permissions could not be set.
bool RestrictToOwner(const QString& path);
// True when the file at `path` may be copied into the data folder as a user's
// document: a regular file (no device, pipe or folder), not reached through a
// link that leads out of the folder the path names, and not inside the
// program's settings folder or a system folder (/etc, /proc, /sys, /dev, /run,
// /boot).
bool IsSafeCopySource(const QString& path);
