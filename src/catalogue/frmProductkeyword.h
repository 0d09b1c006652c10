#pragma once
// "  Manage Search Keywords for Selected Product": the keywords of the product
// CurrentProductId. Opened modally by the product editor.
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

#include "platform/Database.h"

class QLabel;
class QPushButton;
class QTableWidget;

class frmProductkeyword : public QDialog {
    Q_OBJECT
public:
    explicit frmProductkeyword(QWidget* parent = nullptr);

    // Refill the left (all keywords) or right (the product's) list from `sql`,
    // whose rows carry a keyword id and name.
    void fillMasterkeyword(const QString& sql, const zk::Params& params = {});
    void fillProductkeyword(const QString& sql, const zk::Params& params = {});

    // The row tables: (name, id as text).
    QList<QPair<QString, QString>> MasterKeywordRows;
    QList<QPair<QString, QString>> ProductKeywordRows;

    QTableWidget* TDBLMasterkeywords = nullptr;
    QTableWidget* TDBLProductkeyword = nullptr;
    QLabel* Label1 = nullptr;
    QPushButton* CmdTransfer[4] = {nullptr, nullptr, nullptr, nullptr};
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;

public slots:
    void CmdTransfer_Click(int Index);
    void cmdSave_Click();
    void cmdCancel_Click();

private:
    bool KeywordInList(const QList<QPair<QString, QString>>& rows, const QString& name);
    void bindList(QTableWidget* list, const QList<QPair<QString, QString>>& rows);
};
