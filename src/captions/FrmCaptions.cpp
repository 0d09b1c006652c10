// The caption editor window.
#include "captions/FrmCaptions.h"

#include "captions/CaptionHooks.h"
#include "captions/Captions.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "platform/Cursor.h"
#include "platform/FormBuilder.h"
#include "platform/Prompt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

// Blocks until the window is closed. The dialog's result is not needed, because Update has already
// stored the texts and refreshed the captions by the time it closes the window.
void ShowCaptionEditor(QWidget* owner)
{
    frmCaptions editor(owner);
    editor.exec();
}

// ---------------------------------------------------------------------------

CaptionTable::CaptionTable(QObject* parent) : zk::XArray(parent)
{
    // Rows 0 to -1 mean an empty table; columns 0 to 3 follow the order of the headings below and
    // of the rows that Form_Load appends.
    ReDim(0, -1, 0, 3);
    SetCaptions({QStringLiteral("Content Caption"), QStringLiteral("User Defined Content's Caption"),
                 QStringLiteral("Code"), QStringLiteral("Length")});
    SetEditable(true);
}

bool CaptionTable::acceptText(int viewRow, const QString& text)
{
    const int row = TableRow(viewRow);
    if (row < 0)
        return false;
    // The maximum is the row's Captionlength as text. With "20" a text of 20 characters passes and
    // one of 21 is refused. The text is measured as typed, before CleanCaptionText takes out
    // punctuation on saving: "Fax-No." counts as 7 although "FaxNo" is stored.
    const QString maxText = Value(row, MaxLength).toString();
    bool isNumber = false;
    const int maxLength = maxText.toInt(&isNumber);
    // A maximum that is not a number sets no limit.
    if (isNumber && text.size() > maxLength) {
        zk::MsgBox(QStringLiteral("You insert up to ") + maxText + QStringLiteral(" charaters for this captions"),
                   zk::MsgButtons::OK, zk::MsgIcon::Information, zk::kAppTitle);
        return false;
    }
    return true;
}

bool CaptionTable::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The length is checked before the base class stores anything. Other roles, other columns and
    // invalid indexes go straight to the base class.
    if (role == Qt::EditRole && index.isValid() && TableColumn(index.column()) == Text &&
        !acceptText(index.row(), value.toString()))
        return false;   // the cell keeps its previous text
    return zk::XArray::setData(index, value, role);
}

Qt::ItemFlags CaptionTable::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = zk::XArray::flags(index);
    // Takes the edit flag from the other columns, so the grid opens no editor on the description;
    // the remaining base class flags stay.
    if (index.isValid() && TableColumn(index.column()) != Text)
        f &= ~Qt::ItemIsEditable;
    return f;
}

// ---------------------------------------------------------------------------

frmCaptions::frmCaptions(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCaptions"));
    setWindowTitle(QStringLiteral("Catalog Item Content's Caption Configuration "));
    setModal(true);
    resize(660, 540);

    Label1 = new QLabel(QStringLiteral("Language Name"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // Although hidden below, the combo box stays in use: its current index decides which language
    // is loaded and saved.
    tdbcLanguage = new QComboBox(this);
    tdbcLanguage->setObjectName(QStringLiteral("tdbcLanguage"));
    tdbcLanguage->setProperty("controlKind", QStringLiteral("TrueDBList50.TDBCombo"));
    tdbcLanguage->setToolTip(QStringLiteral("select language"));
    cmdLanguage = new QPushButton(this);
    cmdLanguage->setObjectName(QStringLiteral("cmdLanguage"));
    cmdLanguage->setToolTip(QStringLiteral("click to configure language"));
    // The editor works on the first language: its language row stays hidden.
    Label1->hide();
    tdbcLanguage->hide();
    cmdLanguage->hide();

    tdbgCaptions = new QTableView(this);
    tdbgCaptions->setObjectName(QStringLiteral("tdbgCaptions"));
    tdbgCaptions->setProperty("controlKind", QStringLiteral("TrueOleDBGrid50.TDBGrid"));
    // The model must be set before columns are hidden or sized, as the header has no sections
    // without it. CaptionTable's constructor has already given it four columns.
    tdbgCaptions->setModel(&CaptionRows);
    // Out of sight but still needed: Code is the key saveTexts writes under, MaxLength the limit
    // acceptText applies.
    tdbgCaptions->setColumnHidden(CaptionTable::Code, true);
    tdbgCaptions->setColumnHidden(CaptionTable::MaxLength, true);
    tdbgCaptions->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    tdbgCaptions->horizontalHeader()->setStretchLastSection(true);
    tdbgCaptions->setColumnWidth(CaptionTable::Description, 250);
    tdbgCaptions->verticalHeader()->hide();
    tdbgCaptions->setSelectionMode(QAbstractItemView::SingleSelection);
    tdbgCaptions->setEditTriggers(QAbstractItemView::AllEditTriggers);

    Label2 = new QLabel(QStringLiteral("Special Caractor (    `!@#$%^&*)(-+_=/|\\.,><:;'`?}{][     ) not allowed in "
                                       "the user defined content captions."),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);

    CmdSave = new QPushButton(QStringLiteral("&Update"), this);
    CmdSave->setObjectName(QStringLiteral("CmdSave"));
    CmdSave->setToolTip(QStringLiteral("click to save updates"));
    CmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    CmdCancel->setObjectName(QStringLiteral("CmdCancel"));
    CmdCancel->setToolTip(QStringLiteral("click to cancel updates"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter pressed while
    // typing captions could set one off.
    CmdSave->setAutoDefault(false);
    CmdCancel->setAutoDefault(false);

    auto* languageRow = new QHBoxLayout;
    languageRow->addWidget(Label1);
    languageRow->addWidget(tdbcLanguage, 1);
    languageRow->addWidget(cmdLanguage);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(CmdSave);
    buttons->addWidget(CmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(languageRow);
    layout->addWidget(tdbgCaptions, 1);
    layout->addWidget(Label2);
    layout->addLayout(buttons);

    connect(CmdSave, &QPushButton::clicked, this, &frmCaptions::CmdSave_Click);
    connect(CmdCancel, &QPushButton::clicked, this, &frmCaptions::CmdCancel_Click);
    connect(tdbcLanguage, &QComboBox::currentIndexChanged, this, [this](int) { tdbcLanguage_ItemChange(); });

    // Comes last because it styles the finished controls. The texts of the language wait for the
    // first show event.
    Form_Load();
}

void frmCaptions::Form_Load()
{
    try {
        ApplyFormStyle(this);
        // The warning stands out in dark red over the common look.
        Label2->setStyleSheet(QStringLiteral("color: #800000;"));
        // In the order of the descriptions without regard to case ("iCatalog" among the I's).
        const zk::Recordset rs = DbConnection.query(QStringLiteral(
            "select Captiontext,Captioncode,Captionlength from tblCaption "
            "ORDER BY Captiontext COLLATE LOCALIZED, Captiontext COLLATE BINARY"));
        CaptionRows.ReDim(0, -1, 0, 3);
        // The Text column starts empty; tdbcLanguage_ItemChange fills it once a language is
        // current.
        for (const QVariantList& row : rs.rows())
            CaptionRows.AppendRow({row.value(0).toString().trimmed(), QString(), row.value(1).toString().trimmed(),
                                   row.value(2).toString().trimmed()});
        CaptionRows.ReBind();
    } catch (...) {
        ReportError(QString(), false);
    }
}

void frmCaptions::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The window is modal, so it becomes active once, when it is shown. Loading
    // again when it gets the focus back from a message box would throw away the
    // texts typed so far.
    if (!m_activated) {
        // Set before the load, so a further show event arriving while it runs does not start a
        // second one.
        m_activated = true;
        Form_Activate();
    }
}

void frmCaptions::Form_Activate()
{
    try {
        {
            // Filling the list and choosing its first entry could otherwise emit
            // currentIndexChanged and load texts too early. The blocker ends with this block; the
            // direct call below then loads them once.
            const QSignalBlocker quiet(tdbcLanguage);
            FillLanguageList(tdbcLanguage, LanguageRows);
            if (LanguageRows.Count(1) > 0)
                tdbcLanguage->setCurrentIndex(0);
        }
        // Without a language the Text column stays empty, and Update just closes the window
        // through the early return in saveTexts.
        if (LanguageRows.Count(1) == 0)
            return;
        tdbcLanguage_ItemChange();   // the first language's texts
    } catch (...) {
        ReportError(QString(), false);
    }
}

int frmCaptions::currentLanguageRow() const
{
    // The combo box counts from 0 while LanguageRows starts at row 1, so the position has to go
    // through TableRow. No selection gives -1, which both callers take as no language.
    const int view = tdbcLanguage->currentIndex();
    if (view < 0 || view >= LanguageRows.Count(1))
        return -1;
    return LanguageRows.TableRow(view);
}

void frmCaptions::tdbcLanguage_ItemChange()
{
    try {
        const int current = currentLanguageRow();
        if (current < 0) {
            CmdSave->setEnabled(false);
            return;
        }
        CmdSave->setEnabled(true);
        const QString language = LanguageRows.Value(current, 1).toString();
        // The language's texts by code (codes compare as the database compares them).
        QHash<QString, QString> texts;
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("select Captioncode,Captiontext from tblLanguageCaption where Langcode=?"), {language});
        // Codes are lower-cased here and in the look-up below, so a stored "ITMCD" still finds the
        // caption "itmcd".
        for (const QVariantList& row : rs.rows())
            texts.insert(row.value(0).toString().toLower(), row.value(1).toString().trimmed());
        // Every row is overwritten: a code without a text in this language gets an empty cell, so
        // nothing of the language shown before remains.
        for (int r = CaptionRows.LowerBound(1); r <= CaptionRows.UpperBound(1); ++r)
            CaptionRows.SetValue(r, CaptionTable::Text,
                                 texts.value(CaptionRows.Value(r, CaptionTable::Code).toString().toLower()));
        CaptionRows.ReBind();
    } catch (...) {
        ReportError(QString(), false);
    }
}

bool frmCaptions::saveTexts()
{
    const int current = currentLanguageRow();
    if (current < 0)
        return true;   // nothing to save: Update only closes
    try {
        zk::WaitCursor wait;
        const QString language = LanguageRows.Value(current, 1).toString();
        if (language.isEmpty())
            return false;
        // All texts of one Update are stored together, or none.
        zk::Transaction transaction(DbConnection);
        // Goes over the whole table, whether a cell was changed or not. A seeded "M.O.Q" that was
        // merely displayed is therefore stored as "MOQ".
        for (int r = CaptionRows.LowerBound(1); r <= CaptionRows.UpperBound(1); ++r) {
            const QString typed = CaptionRows.Value(r, CaptionTable::Text).toString();
            if (typed.isEmpty())
                continue;   // an empty cell leaves the stored text alone
            const QString code = CaptionRows.Value(r, CaptionTable::Code).toString();
            const QString text = CleanCaptionText(typed);
            // An UPDATE that matches no row would store nothing, so the row is looked up first to
            // choose between UPDATE and INSERT.
            const bool exists = !DbConnection
                                     .query(QStringLiteral("SELECT Captioncode, Langcode, Captiontext From "
                                                           "tblLanguageCaption WHERE Captioncode=? AND Langcode=?"),
                                            {code, language})
                                     .isEmpty();
            if (exists)
                DbConnection.execute(
                    QStringLiteral("UPDATE tblLanguageCaption SET Captiontext=? WHERE Captioncode=? AND Langcode=?"),
                    {text, code, language});
            else
                DbConnection.execute(
                    QStringLiteral("insert into tblLanguageCaption(Captioncode, Langcode, Captiontext) values(?,?,?)"),
                    {code, language, text});
        }
        // Ends the part that is all or nothing. If the refresh below fails, the texts stay stored,
        // although the method returns false and the window remains open.
        transaction.commit();

        // The output language's captions and the product texts that carry them
        // follow at once.
        const bool isOutputLanguage =
            !DbConnection.query(QStringLiteral("select Languagecode from [default] where languagecode=?"), {language})
                 .isEmpty();
        // The shared captions hold the output language, so texts of another language need no
        // reload. LoadCaptions goes first because the product texts take up the captions it fills.
        if (isOutputLanguage) {
            LoadCaptions(language);
            RefreshProductContents();
        }
        return true;
    } catch (...) {
        ReportError(QString(), false);
        return false;
    }
}

void frmCaptions::CmdSave_Click()
{
    // On false the window stays open with the typed texts still in the table, so the user can try
    // again.
    if (saveTexts())
        accept();
}

void frmCaptions::CmdCancel_Click()
{
    // Nothing has to be undone: typed texts live in CaptionRows and reach the database through
    // Update.
    reject();
}
