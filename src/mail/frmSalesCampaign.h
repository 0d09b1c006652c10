#pragma once
// "Publishing eCampaign": runs the e-mail campaign once, the first time the
// window is shown, and stays open with Stop and Preview until the user closes
// it. Closing it while the run goes stops the run and closes when it has ended.
#include "mail/Campaign.h"

#include <QDialog>

#include <array>

class QLabel;
class QProgressBar;
class QPushButton;

class frmSalesCampaign : public QDialog, public zk::mail::CampaignView {
    Q_OBJECT
public:
    explicit frmSalesCampaign(QWidget* parent = nullptr);
    ~frmSalesCampaign() override;

    zk::mail::SalesCampaign& campaign() { return m_campaign; }
    // 0 Stop, 2 Preview (1 is not used).
    void CmdStop_Click(int index);
    QPushButton* CmdStop(int index) const { return m_buttons.at(size_t(index)); }
    QLabel* Label1() const { return m_label1; }
    QProgressBar* PanelSProgress() const { return m_progress; }
    bool running() const { return m_running; }
    // The first activation's run (normally started by the first showing).
    void Form_Activate();

    // CampaignView
    void setStatus(const QString& text) override;
    void setProgress(int percent) override;
    void yield() override;
    void closeWindow() override;
    void enablePreview() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    zk::mail::SalesCampaign m_campaign;
    QLabel* m_label1 = nullptr;
    QProgressBar* m_progress = nullptr;
    std::array<QPushButton*, 3> m_buttons{};
    bool m_running = false;
    bool m_closeAfterRun = false;
};
