#pragma once
// A presentation's gateway page settings without their windows: the stored
// type and header, the picked products, the special groups, Apply and the
// group picker's Save, and the list operations both windows share on their
// two-column lists (column 0 the product name, column 1 its key, rows from 1).
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace zk { class XArray; }

// The special groups 1..4: their flag column in tblPictures.
QString GatewayGroupFlag(int group);
// True when the presentation holds a product carrying the group's flag.
bool GatewayGroupHasProducts(const QString& projectId, int group);
// The groups (1..4) that have rows in tblProjectgatewaypgimgs for the presentation.
QList<int> GatewayStoredGroups(const QString& projectId);

struct GatewaySettings {
    bool found = false;      // the presentation has a design settings row
    QVariant type;           // CustomCD.Gatewaypagetype (may be Null)
    QString header;          // CustomCD.Cpgheader, "" for Null
};
GatewaySettings LoadGatewaySettings(const QString& projectId);

// Apply of the gateway window. option 0, 1 or 2; `picked` the picked product
// keys in list order (option 1); `groups` the ticked groups (option 2).
// Returns "" when written, else the message to show; nothing is written then.
// Everything is written in one transaction (the eCampaign product list too).
QString ApplyGateway(const QString& projectId, int kind, int option, const QStringList& picked,
                     const QList<int>& groups, const QString& header);
// Save of the group picker: the group's rows become `picked`, numbered 1..n. One transaction.
void SaveGroupPicks(const QString& projectId, int group, const QStringList& picked);

// List operations on a two-column list of (name, key), rows from 1.
void ClearPickList(zk::XArray& list);
// Fills the list from name/key rows of a query (values bound).
void FillPickList(zk::XArray& list, const QString& sql, const QVariantList& params);
QStringList PickListKeys(const zk::XArray& list);
// True when a row of the list holds the key in column 1, letter case ignored.
bool isInSelectedList(const zk::XArray& list, const QString& key);
// Appends the given candidate rows that the picked list lacks; returns how many.
int AddPicked(zk::XArray& picked, const zk::XArray& candidates, const QList<int>& candidateRows);
// Removes, for each given row's key, the first row holding exactly that key.
void RemovePicked(zk::XArray& picked, const QList<int>& rows);
// Exchanges row `row` with the one above (up) or below; returns the row that
// now holds the moved product (`row` when nothing moved).
int MovePicked(zk::XArray& picked, int row, bool up);
