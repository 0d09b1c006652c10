/*
 * Builds and runs the export dialog, with a tree of sources on the left and the catalogue and
 * chosen lists on the right, all supplied by ProductPicker. Go turns the selected node into a
 * query and fills the lists from it. Finish stores the chosen list and then picks an export call
 * by the node's kind. Each of them reads the tree afresh, so Finish acts on the node selected at
 * that moment, even if the lists were filled from another one.
 */
#include "printing/FrmExportdataOffice.h"

#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/Handover.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace printing {

FrmExportdataOffice::FrmExportdataOffice(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmExportdataOffice"));
    setWindowTitle(QStringLiteral("Duzurer Adade in MS Excel"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    resize(720, 440);
    // Created before the frames, because they take in its tree, lists and transfer buttons.
    Picker = new ProductPicker(PickerKind::Export, this);

    SSFrame2 = new QGroupBox(QStringLiteral("Filter Full View Navigation"), this);
    SSFrame2->setObjectName(QStringLiteral("SSFrame2"));
    auto* left = new QVBoxLayout(SSFrame2);
    left->addWidget(Picker->TreeFFVN);
    CmdGo = new QPushButton(QStringLiteral("Click to apply filter"), SSFrame2);
    CmdGo->setObjectName(QStringLiteral("CmdGo"));
    left->addWidget(CmdGo);

    SSFrame3 = new QGroupBox(QStringLiteral("Step II - Select the catalog items"), this);
    SSFrame3->setObjectName(QStringLiteral("SSFrame3"));
    auto* right = new QHBoxLayout(SSFrame3);
    Picker->TDBLMasterkeywords->setParent(SSFrame3);
    Picker->TDBLProductkeyword->setParent(SSFrame3);
    right->addWidget(Picker->TDBLMasterkeywords);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    // This is only the order on screen; the index of each button stays the same.
    for (int i : {0, 2, 1, 3}) {
        Picker->CmdTransfer[i]->setParent(SSFrame3);
        buttons->addWidget(Picker->CmdTransfer[i]);
    }
    buttons->addStretch();
    right->addLayout(buttons);
    right->addWidget(Picker->TDBLProductkeyword);

    CmdExit = new QPushButton(QStringLiteral("&Cancel"), this);
    CmdExit->setObjectName(QStringLiteral("CmdExit"));
    CmdFinish = new QPushButton(QStringLiteral("&Finish"), this);
    CmdFinish->setObjectName(QStringLiteral("CmdFinish"));
    // Without this, Enter pressed elsewhere in the dialog could trigger one of these buttons, as a
    // QDialog makes its push buttons auto-default.
    for (QPushButton* b : {CmdGo, CmdExit, CmdFinish})
        b->setAutoDefault(false);
    auto* frames = new QHBoxLayout;
    frames->addWidget(SSFrame2, 2);
    frames->addWidget(SSFrame3, 3);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(CmdExit);
    row->addWidget(CmdFinish);
    auto* main = new QVBoxLayout(this);
    main->addLayout(frames);
    main->addLayout(row);

    connect(CmdGo, &QPushButton::clicked, this, &FrmExportdataOffice::CmdGo_Click);
    connect(CmdFinish, &QPushButton::clicked, this, &FrmExportdataOffice::CmdFinish_Click);
    connect(CmdExit, &QPushButton::clicked, this, &FrmExportdataOffice::CmdExit_Click);

    // Loading
    ApplyFormStyle(this);
    CmdFinish->setEnabled(true);
    FunFillTreeFFVN();
    FunClearList(0);
}

// Compares the node's tag exactly. No node, no tag or an unknown tag gives 0, which Go and Finish
// take as nothing to do. The value 4 is not used.
int FrmExportdataOffice::FunNodeKind(const QTreeWidgetItem* node)
{
    if (!node)
        return 0;
    static const QHash<QString, int> kinds = {{QStringLiteral("PCN"), 1}, {QStringLiteral("SIT"), 2},  {QStringLiteral("CTN"), 3},
                                              {QStringLiteral("ALN"), 5}, {QStringLiteral("CSN"), 6},  {QStringLiteral("CSNV"), 7},
                                              {QStringLiteral("SON"), 8}, {QStringLiteral("SONV"), 9}};
    return kinds.value(node->data(0, kNodeTagRole).toString(), 0);
}

// An unknown kind leaves the lists as they are, though rettype is already set to 0 by then.
void FrmExportdataOffice::CmdGo_Click()
{
    QTreeWidgetItem* node = Picker->SelectedNode();
    if (!node)
        return;
    rettype = FunNodeKind(node);
    const NodeQuery sql = Picker->FunNodeSql(node);
    if (rettype == 0)
        return;
    // Kinds 1 to 3 offer products to pick from, so the frame is switched on again in case a
    // document was shown before.
    if (rettype <= 3) {
        SSFrame3->setEnabled(true);
        FunClearList(1);
        Picker->FunFillCatalogItems(sql);
    } else {
        // A whole document: both lists show it and cannot be changed.
        FunClearList(0);
        // Disabling the frame also disables the lists and transfer buttons inside it.
        SSFrame3->setEnabled(false);
        Picker->FunFillCatalogItems(sql);
        Picker->FunFillChosenItems(sql);
    }
}

// An early return or a reported exception leaves the dialog open; it closes only after the export
// call has returned.
void FrmExportdataOffice::CmdFinish_Click()
{
    try {
        QTreeWidgetItem* node = Picker->SelectedNode();
        if (!node)
            return;
        rettype = FunNodeKind(node);
        if (rettype == 0)
            return;
        if (!Picker->FunStoreSelection())
            return;
        const QString key = node->data(0, kNodeKeyRole).toString();
        // An album key has two leading characters before its id, and the length test makes sure
        // something follows them.
        if (rettype == 5 && key.size() > 2) {
            bool ok = false;
            // Reading the id as a double lets both 12 and 12.0 become the whole number 12. Text
            // that is not a number is handed over unchanged.
            const double id = key.mid(2).toDouble(&ok);
            ExportDocument(2, ok ? QVariant(qint64(std::nearbyint(id))) : QVariant(key.mid(2)));
        } else if (rettype == 7 && key.size() > 3) {
            ExportOfferDetail(1, QStringLiteral("C"), 9, key.mid(3));
        } else if (rettype == 9 && key.size() > 3) {
            ExportOfferDetail(1, QStringLiteral("S"), 10, key.mid(3));
        } else {
            // Reached by the remaining kinds, and also by kinds 5, 7 and 9 when the key holds
            // nothing after its prefix.
            ExportDocument(0, QVariant());
        }
        accept();
    } catch (...) {
        ReportError(QStringLiteral("FrmExportdataOffice"), false);
    }
}

void FrmExportdataOffice::CmdExit_Click()
{
    reject();
}

// The dialog lives on the stack and exec blocks until it is closed, so nothing remains to be
// freed.
void ShowExportDialog(QWidget* owner)
{
    FrmExportdataOffice dialog(owner);
    dialog.Exportinto = 2;
    dialog.exec();
}

}  // namespace printing
