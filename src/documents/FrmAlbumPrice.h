#pragma once
// "Customer / Event Specific Album Product - Price Update": changes the album
// prices of chosen items of one album, by a percentage ("Auto Setting") or as
// typed into the grid ("User Defined"), in one transaction.
#include "core/Cls_TRUE_DB.h"
#include "platform/Database.h"
#include "platform/FormBuilder.h"
#include "platform/XArray.h"

#include <QDialog>

class QLineEdit;
class QRadioButton;
class QTableView;

class FrmAlbumPrice : public QDialog {
    Q_OBJECT
public:
    explicit FrmAlbumPrice(QWidget* parent = nullptr);
    ~FrmAlbumPrice() override;

    int VAlbumID = 0;                    // the album chosen in the album list (0 none)

    QWidget* control(const QString& name) const { return m_form.control(name); }
    template <class T> T* ctl(const QString& name) const { return m_form.find<T>(name); }

    zk::XArray& albums() { return m_albums; }       // LstAlbum: name, id (rows from 1)
    zk::XArray& allItems() { return m_all; }        // TDBLMasterkeywords: code, id (rows from 1)
    zk::XArray& selectedItems() { return m_selected; }   // TDBLProductkeyword: code, id (rows from 1)
    zk::XArray& grid() { return m_grid; }           // TdbgItemDiscount: id, code, name, price (rows from 0)

    void Form_Activate();
    void FunFillAlbumList();
    void LstAlbum_Change();
    void TDBFillinComboQy(const QString& sql, const zk::Params& params);
    void TDBFillinComboQySec(const QString& sql, const zk::Params& params);
    void CmdTransfer_Click(int index);
    static bool FunCodeExists(const zk::XArray& holder, const QString& code);
    void FunFillGrid();
    void SSOptDisSeting_Click(int index);
    // The grid's check of a typed price: false when the text is refused (it
    // is not a number); a blank text keeps the cell's value.
    bool BeforeColUpdate(int gridRow, const QString& typed);
    // True when the prices were written (the window then closes).
    bool CmdSave_Click();
    void CmdExit_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill(zk::XArray& table, const char* list, const QString& sql, const zk::Params& params);
    QList<int> markedRows(const char* list) const;
    QStringList selectedIds() const;

    zk::FormBuilder m_form;
    zk::XArray m_albums;
    zk::XArray m_all;
    zk::XArray m_selected;
    zk::XArray m_grid;
    Cls_TRUE_DB m_filler;
    bool m_activated = false;
};
