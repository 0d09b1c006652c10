#pragma once
// "Add additional graphics for ...": the close-out (additional) graphics of one
// product (DialogProductId). Tab "Add New" lists a folder's pictures and copies
// the checked ones into the Closeout folder; tab "Existing View" shows the
// stored ones and deletes the checked ones.
#include "platform/FormBuilder.h"
#include "platform/IconStore.h"

#include <QDialog>

#include <memory>

class cGDIP;
class QCheckBox;
class QListWidget;
class QTreeWidget;

class frmMoreImgs : public QDialog {
    Q_OBJECT
public:
    explicit frmMoreImgs(QWidget* parent = nullptr);
    ~frmMoreImgs() override;

    // The product whose graphics are shown (copied from DialogProductId at load).
    QString productId() const { return m_productId; }

    // Lists the picture files of the chosen folder (the folder of File_back) in LstView.
    void Fill_Lstview();
    // Builds File_back's pattern from the type boxes.
    void FilterImgLst();
    // Copies one picture into the library and adds its row.
    void Save_to_DB(const QString& sourcePath);
    // Fills thumbview from the rows the SQL selects (`params` bound).
    void Fill_Thumbs(const QString& sql, const QVariantList& params);
    // 1 when at least one item of the list is checked, else 0.
    int ReturnSelCount(QWidget* list) const;
    // Shows a file fitted into the preview box.
    void ShowPreview(const QString& path);
    // Checks or clears every item of the list and relabels the box.
    void SetAllChecks(QCheckBox* box, QWidget* list);

    // The folder being listed and File_back's pattern.
    QString folder() const { return m_folder; }
    void setFolder(const QString& folder);
    QString pattern() const { return m_pattern; }

    // The file pattern for the checked type boxes (index 0..5: PNG, GIF, BMP, JPG, TIF, PSD).
    static QString FilterPattern(const bool checked[6]);
    // The stored name of a source file for a product (the picture options decide the extension).
    static QString StoredName(const QString& productId, const QString& sourcePath, QWidget* window);

    QWidget* control(const QString& name) const { return m_form.control(name); }
    template <class T> T* ctl(const QString& name) const { return m_form.find<T>(name); }

public slots:
    void ChkExt_Click();
    void ChkAll_Click();
    void chkSelectAll_Click();
    void CmdAddSel_Click();
    void CmdDelSel_Click();
    void CmdRefresh_Click();
    void SSIndexTab1_Click(int tab);
    void DirTree_Change(const QString& folder);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void clearPreview();
    QString productSql() const;

    zk::FormBuilder m_form;
    std::unique_ptr<cGDIP> m_gdip;
    zk::IconStore m_images{QSize(105, 105)};
    QString m_productId;
    QString m_folder;
    QString m_pattern = QStringLiteral("*.JPG;*.BMP;*.GIF");
    int m_previewSize = 180;
    bool m_busy = false;
    bool m_stop = false;
    bool m_shown = false;
};
