#pragma once
// "Event / Customer Driven eKalto Album": the album header dialog. Saving
// writes the header and re-makes the album's items from the selection basket.
#include "platform/FormBuilder.h"

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTextEdit;

class FrmAlbum : public QDialog {
    Q_OBJECT
public:
    explicit FrmAlbum(QWidget* parent = nullptr);

    int MAlbumID = 0;                    // 0: a new album; else the album to edit (set before Form_Load)

    QLineEdit* TxtAlbumName = nullptr;
    QLineEdit* TxtAuthor = nullptr;
    QTextEdit* TxtDes = nullptr;
    QPushButton* SSCmdOk = nullptr;
    QPushButton* SSCmdCancel = nullptr;

    void Form_Load();
    void TxtAlbumName_LostFocus();
    // True when the album was saved (the dialog then closes).
    bool SSCmdOk_Click();
    void SSCmdCancel_Click();

    // The id of the album saved last (0 before a save).
    int SavedAlbumId() const { return m_saved; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    zk::FormBuilder m_form;
    bool m_loaded = false;
    int m_saved = 0;
};

// Shows the dialog modally for `albumId` (0: a new album from the basket).
void ShowAlbumDialog(int albumId, QWidget* owner = nullptr);
