#pragma once
// Search keywords: the master list TblKeyword and the product tags
// TblProductKeyword. The keyword windows (FrmKeyWordMaster, frmProductkeyword)
// call these; the search windows and the publisher read the two tables.
#include <QList>
#include <QString>

struct KeywordRow {
    int id = 0;          // KeywordId
    QString name;        // KeywordName
};

// Every keyword ordered by name.
QList<KeywordRow> AllKeywords();

// True when a keyword other than `exceptId` is named `name` (letter case ignored).
bool KeywordNameTaken(const QString& name, int exceptId);
// Inserts (id 0) or renames keyword `id`; returns its id. Throws zk::AppError.
int StoreKeyword(int id, const QString& name);
// Deletes keyword `id`; its product rows stay (every reader joins with TblKeyword).
void RemoveKeyword(int id);
// Replaces the product's keyword rows by `keywordIds`, in that order, in one
// transaction. Throws zk::AppError (nothing changed).
void StoreProductKeywords(const QString& productId, const QList<int>& keywordIds);
