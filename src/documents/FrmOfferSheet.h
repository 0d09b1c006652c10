#pragma once
// "Customer Offer": the modal dialog in which a customer offer is written from
// the selection basket or changed — header, terms, six notes and the item grid
// with its totals. The opener sets the public members, then calls exec()
// (which loads the window first).
#include "documents/OfferSheet.h"

#include <QDialog>

class QComboBox;
class DateBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableView;
class OfferGridDelegate;
namespace zk { class XArray; }

class FrmOfferSheet : public QDialog {
    Q_OBJECT
public:
    explicit FrmOfferSheet(QWidget* parent = nullptr);
    ~FrmOfferSheet() override;

    // ---- Public members (set before showing)
    bool EditOff = false;
    bool EditOffWithPlist = false;
    QString OffId;
    bool FromFrmCustOffer = false;   // set by the openers; not read here
    QString CustFld;                 // set by the offer manager; not read here

    // ---- Controls
    QComboBox* TDBCmbCustomer = nullptr;
    DateBox* CalOfferDate = nullptr;
    QPushButton* CmdToday = nullptr;
    QPushButton* CmdNone = nullptr;
    QLineEdit* TxtOfferId = nullptr;
    QLineEdit* TxtCountryOrigin = nullptr;
    QLineEdit* TxtTPayDelivery = nullptr;
    QLineEdit* TxtPlaceoD = nullptr;
    QLineEdit* TxtFDestinCountry = nullptr;
    QLineEdit* TxtPoload = nullptr;
    QLineEdit* TxtPoDisch = nullptr;
    QLineEdit* TxtEDSchedule = nullptr;
    QLineEdit* TxtNote(int index) const { return m_notes[index]; }
    QTabWidget* SSIndexTab1 = nullptr;
    QTableView* TdbOffer = nullptr;
    QLineEdit* TxtTotValue = nullptr;
    QLineEdit* TxtTotCBM = nullptr;
    QLabel* LblVolumeUnit = nullptr;
    QLabel* Thumb = nullptr;
    QPushButton* CmdSave = nullptr;
    QPushButton* cmdCancel = nullptr;

    // ---- State
    zk::XArray* OfferItemArray = nullptr;
    int SelectedCustomerId = 0;
    bool CellRejected = false;

    // ---- Routines
    void Form_Load();                       // run once by exec(); tests call it directly
    int exec() override;
    void LoadOfferHeader();
    void LoadOfferGrid();
    void LoadDefaultOfferNotes();
    void FunCalculateTotalValue();
    // True when the header is not acceptable (the user has been told why).
    bool ValidateOfferHeader();
    void CmdSave_Click();
    void CmdCancel_Click();
    // The offer date, null when "None" is chosen.
    QDate OfferDate() const;
    void SetOfferDate(const QDate& date);

    // Grid events.
    bool CommitCell(int row, int column, const QString& text);   // the cell checks, then the row computation
    void RowComputation(int row);
    void TdbOffer_DblClick(int row, int column);
    void DeleteSelectedRows();
    void ShowPreview(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    OfferHeader CurrentHeader() const;

    QLineEdit* m_notes[6] = {};
    OfferGridDelegate* m_delegate = nullptr;
    bool m_loaded = false;
    bool m_headerFound = false;   // the edited offer's header row was there at load
};

// Shows the dialog for a new offer from the basket (the main window's entry).
void ShowOfferSheetNew(QWidget* owner);
