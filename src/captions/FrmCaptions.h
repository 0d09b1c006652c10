#pragma once
// The caption editor: the user types the output texts of a language, each
// checked against its caption's maximum length, and saves them to
// tblLanguageCaption. Opened modally by the main window and the configuration
// editor through ShowCaptionEditor.
#include "platform/XArray.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTableView;

// Opens the caption editor modally over `owner` and returns when it closes.
void ShowCaptionEditor(QWidget* owner = nullptr);

// The grid's table: description, the user's text, code, maximum length. A text
// longer than its row's maximum is refused with a message and the cell keeps
// its previous text.
class CaptionTable : public zk::XArray {
    Q_OBJECT
public:
    enum Column { Description = 0, Text = 1, Code = 2, MaxLength = 3 };
    explicit CaptionTable(QObject* parent = nullptr);
    // The length check before a text reaches the table (view row, new text);
    // false after the message when the text is refused.
    bool acceptText(int viewRow, const QString& text);
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
};

class frmCaptions : public QDialog {
    Q_OBJECT
public:
    explicit frmCaptions(QWidget* parent = nullptr);

    CaptionTable& captionRows() { return CaptionRows; }
    zk::XArray& languageRows() { return LanguageRows; }

    // The window's steps (public so that tests drive them without a screen).
    void Form_Load();                 // reads the captions into the grid
    void Form_Activate();             // fills the languages, loads the first one's texts
    void tdbcLanguage_ItemChange();   // loads the texts of the current language
    // The save of Update; true when the window may close.
    bool saveTexts();

public slots:
    void CmdSave_Click();
    void CmdCancel_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int currentLanguageRow() const;   // table row of the current language, -1 when none

    QTableView* tdbgCaptions = nullptr;
    QComboBox* tdbcLanguage = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* cmdLanguage = nullptr;
    QPushButton* CmdSave = nullptr;
    QPushButton* CmdCancel = nullptr;

    CaptionTable CaptionRows;
    zk::XArray LanguageRows;
    bool m_activated = false;
};
