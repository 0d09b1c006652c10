#pragma once
// "Multimedia Files": the multimedia documents of one product (Productid). A
// document is a local file copied into the BSDA folder or a link stored as
// typed. Opened modally by the product editor and the main menu.
#include "platform/FormBuilder.h"
#include "platform/XArray.h"

#include <QDialog>

class FrmBSD : public QDialog {
    Q_OBJECT
public:
    explicit FrmBSD(QWidget* parent = nullptr);
    ~FrmBSD() override;

    // Set by the caller before the window shows; emptied by Exit.
    QString Productid;
    // ID of the document on screen; 0 when none or a new document is being added.
    qint64 Documentid = 0;

    void FunLockUnlock(bool lock);
    // True when a check failed (its message was shown).
    bool FunValudate();
    // Writes the row and copies the file; true when saved.
    bool FunSaveData();
    void FillDocumentList();
    void ClearInputs();
    void ShowDocument();

    // The stored file name of the document on screen ("" for none).
    QString storedFileName() const { return m_storedFileName; }
    // The copy's name for a document of `productId` named `name` whose file is
    // `sourcePath`: the product id, the name and the source's extension, made a
    // plain file name; a name another document row (other than `documentId`)
    // already uses gets " (2)", " (3)", ... before the extension.
    static QString CopyName(const QString& productId, const QString& name, const QString& sourcePath,
                            qint64 documentId);

    QWidget* control(const QString& name) const { return m_form.control(name); }
    template <class T> T* ctl(const QString& name) const { return m_form.find<T>(name); }

public slots:
    void TDBListFind_RowChange();
    void OptWL_Click();
    void CmdPath_Click();
    void CmdAdd_Click();
    void CmdEdit_Click();
    void CmdSave_Click();
    void CmdCancel_Click();
    void CmdDelete_Click();
    void CmdRefresh_Click();
    void CmdExit_Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Form_Load();

    zk::FormBuilder m_form;
    zk::XArray m_rows;
    QString m_storedFileName;
    bool m_loaded = false;
};
