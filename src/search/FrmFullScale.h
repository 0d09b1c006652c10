#pragma once
// "FrmFullScale", the expanded thumbnail pane: the products of the catalogue
// browser's current category in a pane that fills the whole MDI child. It
// refills itself each time it becomes the active child.
#include "core/ThumbPane.h"

#include <QWidget>

class QPushButton;
class cGDIP;

class FrmFullScale : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int CustId MEMBER CustId)
public:
    explicit FrmFullScale(QWidget* parent = nullptr);
    ~FrmFullScale() override;

    int CustId = 0;                     // classified view: the customer (0 all)
    ThumbPane* Pane = nullptr;          // SSPanel2
    ThumbListView* LstView = nullptr;
    QPushButton* SSCmdToolB(int index) const;   // 0, 1, 4, 5
    cGDIP* Xgdip = nullptr;

    void Fill_Thumbs(const QString& categoryId);
    void SSCmdToolB_Click(int index);
    void LstView_ItemClick(QListWidgetItem* item);
    int ItemCount() const { return Pane->ItemCount(); }
    QStringList ItemTags() const { return Pane->ItemTags(); }

public slots:
    void Form_Activate();
    void FunFullSizeView();
    void LstView_DblClick();
    void Enable_Diable(bool blnEnabled);
    void Xgdip_Error(int number, const QString& description, const QString& className);

private:
    void UpdatePageButtons();

    QPushButton* m_toolB[6] = {};
};

QWidget* MakeFullScaleWindow();
