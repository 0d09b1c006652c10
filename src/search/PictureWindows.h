#pragma once
// One product's picture on its own:
//  - frmImage: the pop-up of a basket row ("Preview Selected Product"), which
//    can also take the product out of the basket;
//  - FrmViveImage: the picture viewer. Show(path) shows a picture in the
//    picture view; Navigate(page) shows a page a caller wrote (page view);
//  - ShowProductPicture / ShowPictureFile: write the one-picture page
//    "TempImage.html" in the work folder and show the picture in the viewer.
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
class QStackedWidget;
class OutsidePageView;
class PictureView;
class cGDIP;

// The one-picture page: six lines joined by CR LF, the picture as an escaped file URL.
QString OnePicturePage(const QString& picturePath);
// The page of a thumbnail pane's full view: the same six lines with the
// picture's cell 450 pixels high and the picture centred in it.
QString FullViewPicturePage(const QString& picturePath);
// The file name of the page in the work folder.
inline const QString kTempImagePage = QStringLiteral("TempImage.html");

class frmImage : public QDialog {
    Q_OBJECT
public:
    explicit frmImage(QWidget* parent = nullptr);
    ~frmImage() override;

    QString Pid;                       // the product to show (set before Form_Load)
    QLabel* LblProductName = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* btnUpdateComments = nullptr;
    QPushButton* btnClose = nullptr;
    cGDIP* Xgdip = nullptr;

    // False when the window is not to be shown (the product's picture is missing).
    bool Form_Load();
    void btnUpdateComments_Click();
};

// Shows the pop-up of one product modally.
void ShowPicturePopUp(const QString& productId, QWidget* owner = nullptr);

class FrmViveImage : public QDialog {
    Q_OBJECT
public:
    explicit FrmViveImage(QWidget* parent = nullptr);

    OutsidePageView* WebBrowser1 = nullptr;   // page view
    PictureView* Picture = nullptr;        // picture view (1:1, panned)
    void Navigate(const QString& pageFile);
    bool ShowPicture(const QString& picturePath);

private:
    QStackedWidget* m_stack = nullptr;
};

// The current product's picture (nothing without a product or a picture file).
void ShowProductPicture();
// A picture file under a caption (nothing when the file does not exist).
void ShowPictureFile(const QString& picturePath, const QString& caption);
// The same for a thumbnail pane's full view (its own page, FullViewPicturePage).
void ShowFullViewPicture(const QString& picturePath, const QString& caption);
// Test hook: replaces showing the viewer modally (receives the ready window).
void SetPictureViewerShow(std::function<void(FrmViveImage&)> show);
