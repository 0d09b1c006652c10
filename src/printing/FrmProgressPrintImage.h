#pragma once
// "FrmProgressPrintImage": the page writer's progress window. One second
// after it opens its timer runs the writer once with the wizard's choices;
// then it closes itself and the wizard.
#include "printing/CatalogWriter.h"

#include <QDialog>
#include <QTimer>

#include <memory>

class QLabel;
class QProgressBar;
class cGDIP;

namespace printing {

class FrmPrintSelection;

class FrmProgressPrintImage : public QDialog {
    Q_OBJECT
public:
    explicit FrmProgressPrintImage(FrmPrintSelection* wizard, QWidget* parent = nullptr);
    ~FrmProgressPrintImage() override;

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QTimer Timer1;
    int PictureSize = 175;
    WriteResult Result;
    bool Ran() const { return m_ran; }

public slots:
    void Timer1_Timer();

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    FrmPrintSelection* m_wizard;
    std::unique_ptr<cGDIP> m_gdip;
    bool m_ran = false;
    bool m_running = false;
};

}  // namespace printing
