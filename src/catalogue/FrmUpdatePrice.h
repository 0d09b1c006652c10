#pragma once
// "Update Price": raises or lowers the net price of chosen products by a per
// cent. Step I filters the catalogue, step II takes the per cent and the
// direction, step III picks the products, step IV processes.
#include "catalogue/PriceUpdate.h"
#include "platform/FormBuilder.h"
#include "platform/XArray.h"

#include <QDialog>

class FrmUpdatePrice : public QDialog {
    Q_OBJECT
public:
    explicit FrmUpdatePrice(QWidget* parent = nullptr);
    ~FrmUpdatePrice() override;

    // The filter condition's choice, from the option chosen.
    PriceUpdate::Filter filter() const;
    // Refill the candidate list / the chosen list from the product query.
    void TDBFillinComboQy(const QString& orderBy);
    void TDBFillinComboQySec(const QString& orderBy);

    zk::XArray& candidates() { return m_candidates; }   // TDBLMasterkeywords (rows from 1)
    zk::XArray& chosen() { return m_chosen; }           // TDBLProductkeyword (rows from 1)

    QWidget* control(const QString& name) const { return m_form.control(name); }
    template <class T> T* ctl(const QString& name) const { return m_form.find<T>(name); }

public slots:
    void Option_Click();
    void CmdGo_Click();
    void cmdReset_Click();
    void CmdTransfer_Click(int index);
    void CmdSave_Click();
    void CmdExit_Click();

private:
    void fill(zk::XArray& table, QWidget* list, const QString& orderBy);
    QList<int> selectedRows(const char* list) const;

    zk::FormBuilder m_form;
    zk::XArray m_candidates;
    zk::XArray m_chosen;
};
