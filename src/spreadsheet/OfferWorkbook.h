#pragma once
// The offer workbook: the estimation sheet of a customer offer or the order
// sheet of a supplier order, with its full-scale and response sheets.
#include <QDate>
#include <QString>

// Builds the workbook of the offer or order the document's query lists.
// side "C" (any case): customer offer; anything else: supplier order. False
// when the query is empty, selects no row or a failure reached the run.
bool BuildOfferWorkbook(const QString& sql, const QString& side);

namespace ModExcelEstimation {
// A new workbook with the item sheet ("Estimation Sheet" or "Order Sheet"),
// "Full scale view" and "Response Sheet"; the offer's picture counters reset.
void OpenExcel();
void CloseExcel();
}  // namespace ModExcelEstimation

void WriteOfferRows(const QString& sql);
void WriteOfferHeader();
void WriteOfferFullScaleHeader();
void BuildOfferResponseSheet();

// The offer date as the header shows it: "05-Mar,2009" (the desktop's
// abbreviated month, "05-Mär,2009" under de_DE); a text that is no date is
// shown as it is.
QString OfferDateText(const QVariant& value);
