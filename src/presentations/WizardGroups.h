#pragma once
// The column groups of the design settings record (one CustomCD row) with
// their controls on the wizard's pages. Each group builds its frames onto the
// pages it is given, loads its columns from the open record, writes them into
// a WizardRow, and keeps its dependent controls in step through its handlers
// (setting a value in code runs the same handler as the user's click when the
// value changes).
#include "presentations/WizardWidgets.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QVariantList>

namespace zk { class Recordset; }

// Column values for one update of the record, in the order they were set.
struct WizardRow {
    QStringList columns;
    QVariantList values;
    void set(const QString& column, const QVariant& value);
    bool has(const QString& column) const;
    QVariant get(const QString& column) const;
};

// What the groups share with the wizard window.
struct WizardContext {
    QWidget* window = nullptr;
    int kind = 0;   // WizardKind
};

// Listing thumbnails and cells: Thumbspickfrom .. CellVAlign.
class ThumbnailGroup : public QObject {
    Q_OBJECT
public:
    ThumbnailGroup(WizardContext& ctx, QWidget* thumbPage, QWidget* layoutPage);
    void loadSource(const zk::Recordset& rs);    // Thumbspickfrom, ThumbSize
    void loadCells(const zk::Recordset& rs);     // TDBorder .. CellVAlign
    // `customSize` measures the special thumbnails (0: none measured).
    void save(WizardRow& row, const std::function<int()>& customSize);

    QButtonGroup* optThumbnail;
    QGroupBox* imgpropFrame;
    QButtonGroup* OptThumbSize;
    QCheckBox* ChkBorder1;
    QLineEdit* TxtCBdWidth;
    UpDown* UpDown1;
    ColorField* TxtCBdColor;
    QPushButton* CmdCBdrC;
    ColorField* TxtCBgColor;
    QPushButton* CmdCBgC;
    QPushButton* cmdCBgNocolor;
    QLineEdit* TxtComp;
    UpDown* UpDown2;
    QCheckBox* ChkSPage;
    QLineEdit* TxtTRow;
    UpDown* UpDown3;
    QLineEdit* TxtTCol;
    UpDown* pgprUpDown1;
    QLineEdit* TxtCellPad;
    UpDown* pgprUpDown4;
    QLineEdit* TxtCellSpace;
    UpDown* pgprUpDown5;
    QComboBox* CmbHalign;
    QComboBox* CmbValign;

    void ChkBorder1_Click();
    void ChkSPage_Click();
    void zeroRule(QLineEdit* box, const QString& replacement);

private:
    WizardContext& m_ctx;
};

// Listing pages: TableBorder .. NaviP and ShowCode .. Showweight.
class ListingGroup : public QObject {
    Q_OBJECT
public:
    ListingGroup(WizardContext& ctx, QWidget* layoutPage, QWidget* collectionPage);
    void setCaptions();
    void load(const zk::Recordset& rs);          // TableBorder .. NaviP
    void loadShow(const zk::Recordset& rs);      // ShowCode .. Showweight
    void save(WizardRow& row);                   // TableBdrWidth .. NaviP
    void saveShow(WizardRow& row);               // ShowCode .. Showweight

    QCheckBox* ChkBorder;
    QLineEdit* TxtTBdWidth;
    UpDown* pgprUpDown3;
    ColorField* TxtTBdColor;
    QPushButton* CmdTBC;
    QButtonGroup* OptTBg;          // 0 Background Graphic, 1 Color
    ColorField* TxtTBgColor;
    QPushButton* CmdTC;
    QPushButton* CmdTCNocolor;
    QLineEdit* TxtTBgPicture;
    QPushButton* CmdTP;
    QPushButton* cmdCDefaultBkimg;
    QButtonGroup* OptPBg;          // 0 Background Color, 1 Background Image
    ColorField* TxtPBgColor;
    QPushButton* CmdPC;
    QPushButton* cmdPCNocolor;
    QLineEdit* TxtPBgPicture;
    QPushButton* CmdPI;
    QPushButton* cmdCPgDefaultBkimg;
    QComboBox* CombThumbAltTxt;
    QLineEdit* TxtPAltText;
    QComboBox* CmbPView;
    QButtonGroup* OptPNavi;
    QCheckBox* ChkShow[7];

    void ChkBorder_Click();
    void backgroundRule(bool table);
    void viewRule();

private:
    WizardContext& m_ctx;
};

// Detail pages: IPageImgColor .. Fittoscreen.
class DetailGroup : public QObject {
    Q_OBJECT
public:
    DetailGroup(WizardContext& ctx, QWidget* contentsPage, QWidget* formattingPage);
    void setCaptions();
    void load(const zk::Recordset& rs);
    void save(WizardRow& row);

    QCheckBox* ChkShow1[13];
    QComboBox* CmbIStyle;
    QCheckBox* ChkFittoScreen;
    QComboBox* CombFullpgAltTxt;
    QLineEdit* TxtIAltText;
    QComboBox* CombPgTitle;
    QLineEdit* TxtIPageTitle;
    QCheckBox* CheImgMap;
    QGroupBox* Frame15;
    QButtonGroup* OptImgMapFlg;
    QButtonGroup* OptIBg;
    ColorField* TxtIBgColor;
    QPushButton* CmdIC;
    QPushButton* CmdICNocolor;
    QLineEdit* TxtIBgPicture;
    QPushButton* CmdIP;
    QPushButton* cmdFullPgDefaultBkimg;
    QGroupBox* SSFrame3;           // "Additional Contents on Catalog Product Detail Page" (shared with features)

    void backgroundRule();
    void styleRule();

private:
    WizardContext& m_ctx;
};

// Features, language, page width and headers: Cataloglangcode .. Catalogtype.
class FeaturesGroup : public QObject {
    Q_OBJECT
public:
    FeaturesGroup(WizardContext& ctx, QWidget* generalPage, QWidget* layoutPage, QWidget* navigationPage,
                  QGroupBox* detailFrame, QCheckBox* CheImgMap);
    // Fills the language list (window load).
    void fillLanguages();
    void load(const zk::Recordset& rs);
    void save(WizardRow& row);          // first update: CPgCFformat .. Cataloglangcode
    void saveWidth(WizardRow& row);     // second update: catalogpgswidth, catalogpgsalign
    bool WizardRemoveAllowed = false;

    QComboBox* tdbcCataloglanguage;
    QPlainTextEdit* txtCPgHeader;
    QPlainTextEdit* txtFPgHeader;
    QButtonGroup* optCatalogpgswidth;
    QWidget* SSPanel2;
    QButtonGroup* optCatalogpgsalign;
    FontFormatField* txtCollectionCFformat;
    QPushButton* CmdCollectionCFformat;
    FontFormatField* txtCollectionVFformat;
    QPushButton* CmdCollectionVFformat;
    QCheckBox* chkNewitem;
    QCheckBox* chkHotitems;
    QCheckBox* chkSpecialty;
    QCheckBox* chkOffer;
    QButtonGroup* optImgspickedfrom;
    QCheckBox* chkZoomview;
    QCheckBox* chkAdditionalimgs;
    QCheckBox* chkEnlargeview;
    QCheckBox* chkSeealso;
    QCheckBox* chkExternalfiles;
    QCheckBox* chkAnnexure;
    QCheckBox* CheImgMap;

    void webLinkRule();
    void applicationGraphics();
    void widthRule(int index);

private:
    WizardContext& m_ctx;
};

// Navigation pane and page block formats.
class NavigationGroup : public QObject {
    Q_OBJECT
public:
    NavigationGroup(WizardContext& ctx, QWidget* generalPage, QWidget* navigationPage, QWidget* formattingPage);
    void loadWidth(const zk::Recordset& rs);     // NevigationPenWisthin, NevigationPenWisth
    void loadColors(const zk::Recordset& rs);    // CatBColor (PStyle 0), FullContentcontainerbgcolor
    void loadBlocks(const zk::Recordset& rs);    // the 48 block columns
    void saveWidth(WizardRow& row);
    // CatBColor is written when PStyle as just written is 0 and the colour was
    // loaded or set in this session.
    void saveColors(WizardRow& row);
    void saveBlocks(WizardRow& row);

    struct Block {
        bool bd = false;
        QString bdcolor;
        int bdwidth = 0;
        QString bgcolor;
        QString fontformat;
        QString align;
    };
    Block blocks[9];   // 1..8
    // Column name prefixes/suffixes of the blocks, field order bd, bdcolor, bdwidth, bgcolor, fontformat, Align.
    static QStringList BlockColumns(int block);

    QButtonGroup* SSOptNPW;
    QLineEdit* NumEditNPW;   // a number box; blank: the stored width is kept
    ColorField* txtCatBColor;
    QPushButton* CmdCatBColor;
    QPushButton* CmdCatBColorNocolor;
    ColorField* txtcontentcontainerbgcolor;
    QPushButton* cmdFullpgcontentcontainerbgcolor;
    QPushButton* cmdFullpgcontentcontainernocolor;
    QPushButton* SSCommand[9];   // 1..8

    void blockButton(int block);
    void FunSetvariationValue(int block);
    bool catColorTouched = false;   // loaded with PStyle 0, or picked / cleared by the user

private:
    WizardContext& m_ctx;
};

// Navigation grouping: PStyle, Collectionwise, Categorywise, Allimages.
class GroupingGroup : public QObject {
    Q_OBJECT
public:
    GroupingGroup(WizardContext& ctx, QWidget* navigationPage);
    void load(const zk::Recordset& rs);
    void save(WizardRow& row);

    QButtonGroup* optCollectiontype;
    QGroupBox* SSFrame4;
    QCheckBox* chkCollectiongrouping[3];

    void boxRule();
    void optionRule(int index);

private:
    WizardContext& m_ctx;
};
