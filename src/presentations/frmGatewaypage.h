#pragma once
// The gateway page settings of the presentation in hand (CurrentProjectId,
// CurrentProjectType): what the first page of the published presentation
// shows, the picked products in their order, and the listing pages' header.
#include "platform/XArray.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableView;
class QTextEdit;

class frmGatewaypage : public QDialog {
    Q_OBJECT
public:
    explicit frmGatewaypage(QWidget* parent = nullptr);

    // The special group (1..4) whose picker is opened; the picker reads it.
    static int groupType;
    // Opens the group picker (tests replace it).
    static std::function<void()> ShowGroupPicker;

    QString ProjectId;
    int Kind = 0;
    bool FirstDisplay = true;
    bool Unloaded = false;    // loadCatalogsetting found no design settings row

    zk::XArray Candidates;    // tdblSelectionlist's data
    zk::XArray Picked;        // tdblSelecteditemlist's data

    QTabWidget* SSIndexTab1 = nullptr;
    QRadioButton* optGatewaypagetype[3] = {};
    QFrame* SSPanel2 = nullptr;
    QFrame* SSPanel3 = nullptr;
    QTableView* tdblSelectionlist = nullptr;
    QTableView* tdblSelecteditemlist = nullptr;
    QPushButton* cmdAdditems[2] = {};
    QPushButton* cmdRemoveitems[2] = {};
    QPushButton* CmdMove[2] = {};
    QCheckBox* chkGrouping[4] = {};
    QPushButton* cmdGrouping[4] = {};
    QTextEdit* txtCPgHeader = nullptr;
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    void Form_Activate();
    void loadCatalogsetting();
    void enabledisable_checkbox();
    void optGatewaypagetype_Click(int index);
    void chkGrouping_Click(int index);
    void cmdGrouping_Click(int index);
    void cmdAdditems_Click(int index);
    void cmdRemoveitems_Click(int index);
    void CmdMove_Click(int index);
    void cmdOk_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int selectedOption() const;
};

// The picker of one special group's products for the gateway page (the
// group from frmGatewaypage::groupType, the presentation from CurrentProjectId).
class frmSelgroupitems : public QDialog {
    Q_OBJECT
public:
    explicit frmSelgroupitems(QWidget* parent = nullptr);

    QString ProjectId;
    int Group = 1;
    QString Filter;           // the group's flag column

    zk::XArray Candidates;
    zk::XArray Picked;
    QTableView* tdblSelectionlist = nullptr;
    QTableView* tdblSelecteditemlist = nullptr;
    QPushButton* cmdAdditems[2] = {};
    QPushButton* cmdRemoveitems[2] = {};
    QPushButton* CmdMove[2] = {};
    QPushButton* cmdOk = nullptr;
    QPushButton* cmdCancel = nullptr;

    void cmdAdditems_Click(int index);
    void cmdRemoveitems_Click(int index);
    void CmdMove_Click(int index);
    void cmdOk_Click();
};
