#pragma once
// The about box: product name and version, the maker's address and links.
#include <QDialog>

class QLabel;

class frmAbout : public QDialog {
    Q_OBJECT
public:
    explicit frmAbout(QWidget* parent = nullptr);

    QLabel* lblMail_To = nullptr;   // sales mail
    QLabel* Label7 = nullptr;       // web page
    QLabel* Label18 = nullptr;      // support mail
    QLabel* Label19 = nullptr;      // sales mail

    // The target a click on a link opens.
    static QString LinkTarget(const QLabel* link);

public slots:
    void OpenLink(QLabel* link);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
