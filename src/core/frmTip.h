#pragma once
// The tip of the day: a random line of TIPOFDAY.TXT, Next, Ok and the
// "Show at Startup" switch.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QLabel;
class QPushButton;

class frmTip : public QDialog {
    Q_OBJECT
public:
    explicit frmTip(QWidget* parent = nullptr);

    QLabel* lblTipText = nullptr;
    QPushButton* CmdNextTip = nullptr;
    QPushButton* CmdOk = nullptr;
    QCheckBox* chkLoadTipsAtStartup = nullptr;

    const QStringList& Tips() const { return m_tips; }
    int CurrentTip() const { return m_currentTip; }   // from 1; 0 when none

public slots:
    void CmdNextTip_Click();
    void CmdOk_Click();

private:
    bool LoadTips(const QString& path);
    void DoNextTip();
    void DisplayCurrentTip();

    QStringList m_tips;
    int m_currentTip = 0;
};
