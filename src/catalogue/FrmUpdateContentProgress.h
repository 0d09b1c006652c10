#pragma once
// "Progressing...": the modal window in which UpdateAllContents refreshes the
// detail texts and copies of every product, one product at a time.
#include "platform/FormBuilder.h"

#include <QDialog>

class QLabel;
class QProgressBar;
namespace ProductUpkeepDetail { struct ProductEdit; }

class FrmUpdateContentProgress : public QDialog {
    Q_OBJECT
public:
    explicit FrmUpdateContentProgress(QWidget* parent = nullptr);

    // Shows the window modally and runs the walk inside it; the window closes
    // itself at the end. False when the walk failed (the error is reported and
    // the products after the failing one were not refreshed). With `edit`,
    // that change of the products is written with their texts.
    bool runWalk(const ProductUpkeepDetail::ProductEdit* edit = nullptr);

    // The percentages the bar showed during the last walk (tests).
    const QList<int>& shownPercentages() const { return m_shown; }

protected:
    // The window has no buttons: neither Esc nor its frame closes it.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void walk();
    void setBar(int percent);

    zk::FormBuilder m_form;
    QLabel* m_code = nullptr;
    QProgressBar* m_bar = nullptr;
    bool m_ok = false;
    bool m_walking = false;
    const ProductUpkeepDetail::ProductEdit* m_edit = nullptr;
    QList<int> m_shown;
};
