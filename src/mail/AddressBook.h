#pragma once
// The newsletter's address book and attachment table, without windows.
//
// AddressBook holds the user's own addresses (fcust 0) and a copy of every
// customer that has an e-mail address (fcust -1), copied afresh each time the
// address book opens. The attachment table is an XArray with rows from 1 and
// the columns 0 keep flag (-1 ticked, 0 cleared), 1 display name, 2 full path.
#include "platform/Database.h"

#include <QString>
#include <QStringList>

namespace zk { class XArray; }

namespace zk::mail {

// Deletes the copied customer rows and copies every customer whose Email is
// not Null (an empty one included), in one transaction.
void RebuildAddressBook(zk::Connection& db);

// The recipient list handed on by Next: the addresses of the selected rows in
// selection order, each non-empty one followed by ";" unless its row is the
// last selected one; with no selection, the current row's address.
QString RecipientList(const QStringList& selectedAddresses, const QString& currentAddress);

// The message for an entry that may not be saved ("" when it may), and which
// box is at fault (0 name, 1 address).
QString AddressEntryProblem(const QString& name, const QString& address, int* box = nullptr);

// Writes a typed entry; the texts are stored as typed.
void AddAddress(zk::Connection& db, const QString& name, const QString& address);
// False when the row no longer exists (nothing written).
bool UpdateAddress(zk::Connection& db, qint64 id, const QString& name, const QString& address);
void DeleteAddress(zk::Connection& db, qint64 id);

// The attachment table: sizes it to no rows and the three columns.
void ClearAttachments(zk::XArray& table);
// One row per basket product (not flagged, in display order) whose picture
// file exists in the data folder: -1, ItemCode, the file's path.
void LoadBasketAttachments(zk::XArray& table, zk::Connection& db, const QString& dataFolder);
// Appends a file the user chose: -1, "N - " and the file's name, the path.
// False when no such file exists.
bool AddAttachmentFile(zk::XArray& table, const QString& path);
// Removes every row whose keep flag is not -1.
void RemoveUntickedAttachments(zk::XArray& table);
// Copies the whole table, bounds and cells.
void CopyAttachments(const zk::XArray& from, zk::XArray& to);

}  // namespace zk::mail
