#pragma once
// "Theme Selection for Presentation": lists the themes of the library, shows
// a theme's files and previews one, adds a theme folder to the library and
// applies the chosen theme to the presentation in hand (CurrentProjectId).
#include <QDialog>

class QCheckBox;
class QLabel;
class QListWidget;
class QPushButton;
class OutsidePageView;

class FrmTemplate : public QDialog {
    Q_OBJECT
public:
    explicit FrmTemplate(QWidget* parent = nullptr);

    QString ProjectId;   // the presentation, taken from CurrentProjectId at load

    QListWidget* LstTemplate = nullptr;
    QListWidget* LstFiles = nullptr;
    OutsidePageView* WebBrowser1 = nullptr;
    QCheckBox* CheDefaultTemp = nullptr;
    QCheckBox* chkTempColorStg = nullptr;
    QPushButton* CmdNew = nullptr;
    QPushButton* CmdOk = nullptr;
    QPushButton* CmdCancel = nullptr;

    // The theme whose row the user selected ("" until one is picked).
    QString SelectedTheme() const;
    void LstTemplate_Click();
    void LstFiles_DblClick();
    void CmdNew_Click();
    void CmdOk_Click();
    // The file the preview shows ("" before the first double click).
    QString PreviewFile;
};
