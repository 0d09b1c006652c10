#pragma once
// "Catalog Product Contents": the modal product editor. It edits the product
// CurrentProductId (codes, names, texts, web addresses, prices, measures and
// volumes, the product graphic, special thumbnail and map picture), keeps its
// cost sheet, and opens the companion windows (close-out graphics, multimedia
// files, search keywords).
//
// Callers set EdRs and show the window modally (exec()); loading runs once,
// before the window first shows. Every handler is a public slot so that tests
// drive the window without clicking.
#include "catalogue/CostSheet.h"
#include "platform/FormBuilder.h"
#include "platform/XArray.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class cGDIP;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QTextEdit;
namespace zk { class Recordset; }

// A cost line table: the grid's data holder with the quantity check, the line
// value after an accepted cell, and struck-through unmarked lines.
class CostLineTable : public zk::XArray {
    Q_OBJECT
public:
    CostLineTable(bool finishedInputs, QObject* parent = nullptr);
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    int loadedLines = 0;     // finished inputs: lines loaded from the table
    bool* addingFlag = nullptr;

signals:
    void lineWritten(int row);

private:
    bool m_finished;
};

class frmNewItem : public QDialog {
    Q_OBJECT
public:
    explicit frmNewItem(QWidget* parent = nullptr);
    ~frmNewItem() override;

    // Public flags: the callers set EdRs before showing; Unload clears EdRs and OffEd.
    bool EdRs = false;
    bool OffEd = false;
    bool AlbumEd = false;
    bool NotAuto = false;

    // Loads the window (the Load event); exec() and the first show run it once.
    void Form_Load();
    int exec() override;

    // Checks the inputs before a save; sets FieldsValid.
    void validatefields();
    // Prepares the chosen map picture for the row being saved (see the save).
    void AddMapImg();
    // Fills the unit list from TblUnitOfMeasure. Errors reach the caller.
    void FillUnitofMeasure();
    // Appends the CloseId of every row of the recordset to CloseoutIds.
    void addInArray(zk::Recordset& rs);
    // Enables or disables every control.
    void Enable_Diable(bool blnEnabled);

    QString EditProductId;
    bool FieldsValid = true;
    QString MapOriginalName;
    QString MapFileName;
    QStringList CloseoutIds;
    bool PricesChanged() const { return m_cost.prices().changed; }
    const CostSheet& costSheet() const { return m_cost; }
    // True once the window has been unloaded (saved or closed).
    bool unloaded() const { return m_unloaded; }

    // The control named as in the window design (tests and companion windows).
    QWidget* control(const QString& name) const { return m_form.control(name); }
    template <class T> T* ctl(const QString& name) const { return m_form.find<T>(name); }

public slots:
    void cmdSave_Click();
    void cmdCancel_Click();
    void CmdBrowse_Click();
    void CmdAdditionalThumbPath_Click();
    void cmdCDefaultBkimg_Click();
    void CmdImgMap_Click();
    void SSCommand1_Click();
    void CmdAddAdditionalImg_Click();
    void CmdBSDA_Click();
    void CmdKeyword_Click();
    void ChkClass_Click();
    void NEOriginalPrice_Change();
    void NEDiscount_Change();
    void TxtPrice_Change();
    void TxtName_LostFocus();
    void ComputeVolume();
    void OptMargin_Click(int index);
    void NumEdMakingCh_Change();
    void NumEdOtherCh_Change();
    void NumEdProfit_Change();
    void TxtPercent_Change();
    void DDComponent_RowChange();
    void DDLotId_RowChange();
    void Grid_DblClick(bool finishedInputs);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void hideTab(int index);
    void showVolumeBox(int unit);
    int m_shownTab = 0;
    void buildControls();
    void fillFromRow(const zk::Recordset& rs);
    void LoadClassifiedCustomers();
    void LoadCostSheet();
    void LoadComponentLines();
    void LoadLotLines();
    void FillCostMasters();
    bool ValidateCostSheet();
    void showCostSheet();
    void showPrices();
    void unload();
    bool saveProduct();

    zk::FormBuilder m_form;
    std::unique_ptr<cGDIP> m_gdip;
    bool m_loaded = false;
    bool m_unloaded = false;
    bool m_updating = false;   // the program itself is filling controls
    CostSheet m_cost;
    CostLineTable m_components{false};
    CostLineTable m_lots{true};
    bool m_adding = false;
    zk::XArray m_customers;        // DDCustomer
    zk::XArray m_classified;       // GrdClass
    zk::XArray m_componentMaster;  // DDComponent
    zk::XArray m_lotMaster;        // DDLotId
    QString m_browseFile;          // CommonDialog1's last file name
    QString m_mapDialogFile;       // CDImgMap's last file name

    // The file work of the save being run (see saveProduct).
    struct SaveFiles;
    SaveFiles* m_saveFiles = nullptr;
    QVariantMap* m_saveColumns = nullptr;
};
