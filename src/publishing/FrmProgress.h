#pragma once
// "Publish  Presentation": the window in which a presentation is published.
// It shows the run's status grid and progress and passes Stop; the run itself
// is PublishRun. The run starts once, the first time the window is shown; the
// window stays open afterwards for Log File, Preview and Exit.
#include "publishing/PublishRun.h"

#include <QDialog>

#include <array>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace zk::publishing {

class FrmProgress : public QDialog, public RunView {
    Q_OBJECT
public:
    // Publishes CurrentProjectId (CdBuildMode chooses a CD build).
    explicit FrmProgress(QWidget* parent = nullptr);
    ~FrmProgress() override;

    PublishRun& run() { return *m_run; }

    // RunView
    void setStatusCell(StatusRow row, const QString& text) override;
    void setCountCell(StatusRow row, const QString& text) override;
    void setProgress(int tenths) override;
    void setStatusLine(const QString& text) override;
    void processEvents() override;

    // The buttons: 0 Stop, 1 Log File, 2 Preview, 3 Exit.
    void CmdStop_Click(int index);
    QPushButton* button(int index) const { return m_buttons.at(size_t(index)); }
    QLabel* statusCell(StatusRow row) const { return m_status.at(size_t(row)); }
    QLabel* countCell(StatusRow row) const { return m_count.at(size_t(row)); }
    QProgressBar* progressBar() const { return m_bar; }
    QLabel* statusLine() const { return m_label1; }
    bool running() const { return m_running; }

    // Runs the publication now (normally started by the first showing).
    void Form_Activate();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    std::unique_ptr<PublishRun> m_run;
    QLabel* m_label1 = nullptr;
    QLabel* m_label3 = nullptr;
    QProgressBar* m_bar = nullptr;
    std::array<QPushButton*, 4> m_buttons{};
    std::array<QLabel*, 8> m_status{};
    std::array<QLabel*, 8> m_count{};
    bool m_running = false;
    bool m_closeAfterRun = false;
};

// Writes the run's log to logfile.txt in the output folder (or, when that
// folder is gone or cannot take it, in the work folder) and returns the
// file's path; "" when the log is empty or no folder took it. `note` (when
// given) receives what the user is to be told: that the log is empty, where
// the log went when not to the output folder, or why it could not be written;
// "" otherwise.
QString WriteRunLog(const RunState& state, QString* note = nullptr);

}  // namespace zk::publishing
