/*
 * Lets the user edit an album's name, author and notes in a modal dialog and saves them. The album
 * id must be set between construction and the first show, because that show loads the stored
 * header into the boxes. Save checks the name's form, its presence, its uniqueness and, for a new
 * album, the basket, and only then calls Albums::SaveAlbum. A failed check or an exception leaves
 * the dialog open.
 */
#include "documents/FrmAlbum.h"

#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "documents/AlbumStore.h"
#include "platform/Prompt.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

FrmAlbum::FrmAlbum(QWidget* parent)
    : QDialog(parent)
    , m_form(this, 6240, 3360)
{
    using zk::Ctl;
    setObjectName(QStringLiteral("FrmAlbum"));
    setWindowTitle(QStringLiteral("Event / Customer Driven eKalto Album"));
    setModal(true);
    m_form.build({
        {Ctl::Label, "LblChapName", {120, 180, 1500, 255}, "Album Name (*)"},
        {Ctl::TextBox, "TxtAlbumName", {1680, 120, 4320, 315}, {}, "fill / edit the eKalto album name"},
        {Ctl::Label, "Label1", {120, 600, 1500, 255}, "Author"},
        {Ctl::TextBox, "TxtAuthor", {1680, 540, 4320, 315}, {}, "fill / edit album author details"},
        {Ctl::Label, "Label2", {120, 1020, 1500, 255}, "Notes"},
        {Ctl::MultiLineText, "TxtDes", {1680, 960, 4320, 1515}, {}, "fill / edit notes for album"},
        {Ctl::Button3D, "SSCmdOk", {2640, 2700, 1575, 495}, "&Save",
         "click to create new customer / event driven catalog album or update the changes"},
        {Ctl::Button3D, "SSCmdCancel", {4425, 2700, 1575, 495}, "&Cancel", "click to skip creation or changes"},
    });
    TxtAlbumName = m_form.get<QLineEdit>(QStringLiteral("TxtAlbumName"));
    TxtAuthor = m_form.get<QLineEdit>(QStringLiteral("TxtAuthor"));
    TxtDes = m_form.get<QTextEdit>(QStringLiteral("TxtDes"));
    SSCmdOk = m_form.get<QPushButton>(QStringLiteral("SSCmdOk"));
    SSCmdCancel = m_form.get<QPushButton>(QStringLiteral("SSCmdCancel"));
    TxtAlbumName->setMaxLength(Albums::kNameLength);
    TxtAuthor->setMaxLength(Albums::kNameLength);
    connect(TxtAlbumName, &QLineEdit::editingFinished, this, [this] {
        // Leaving the box for Cancel does not stop the cancel with a message.
        if (!SSCmdCancel->hasFocus())
            TxtAlbumName_LostFocus();
    });
    connect(SSCmdOk, &QPushButton::clicked, this, [this] { SSCmdOk_Click(); });
    connect(SSCmdCancel, &QPushButton::clicked, this, [this] { SSCmdCancel_Click(); });
    // Push buttons in a QDialog are auto-default, so Return in the name box would otherwise press
    // Save. With that switched off for both buttons, Return only ends the editing of the box and
    // runs the name check.
    SSCmdOk->setDefault(false);
    SSCmdOk->setAutoDefault(false);
    SSCmdCancel->setAutoDefault(false);
    // The form takes its design size first; fixing the size before that would freeze the wrong
    // one.
    m_form.applyDesignSize();
    setFixedSize(size());
}

void FrmAlbum::showEvent(QShowEvent* event)
{
    // A dialog can be shown more than once; loading again would overwrite what was typed.
    if (!m_loaded)
        Form_Load();
    QDialog::showEvent(event);
}

void FrmAlbum::Form_Load()
{
    m_loaded = true;
    try {
        ApplyFormStyle(this);
        Albums::Header header;
        Albums::LoadHeader(MAlbumID, header);
        TxtAlbumName->setText(header.name);
        TxtAuthor->setText(header.author);
        zk::SetStoredText(TxtDes, header.notes);
    } catch (...) {
        ReportError(QStringLiteral("FrmAlbum"), false);
    }
}

void FrmAlbum::TxtAlbumName_LostFocus()
{
    try {
        if (!Albums::NameAllowed(TxtAlbumName->text())) {
            zk::MsgBox(Albums::kNameRefusal, zk::MsgButtons::OK, zk::MsgIcon::Information);
            // Emptying the box makes SSCmdOk_Click stop at its check for a missing name, so a
            // refused text such as Kid's Fair is not saved.
            TxtAlbumName->clear();
        }
    } catch (...) {
        ReportError(QStringLiteral("TxtAlbumName_LostFocus"), false);
    }
}

bool FrmAlbum::SSCmdOk_Click()
{
    try {
        // The name box's rule holds however the box was left.
        if (!Albums::NameAllowed(TxtAlbumName->text()))
            TxtAlbumName_LostFocus();
        const QString name = TxtAlbumName->text().trimmed();
        if (name.isEmpty()) {
            zk::MsgBox(Albums::kNameMissing, zk::MsgButtons::OK, zk::MsgIcon::Information);
            TxtAlbumName->setFocus();
            return false;
        }
        // The album's own id is passed so that saving under an unchanged name is accepted. The
        // name is already trimmed, so blanks around it do not make it unique.
        if (Albums::NameTaken(MAlbumID, name)) {
            zk::MsgBox(Albums::kNameRefusal, zk::MsgButtons::OK, zk::MsgIcon::Information);
            TxtAlbumName->setFocus();
            return false;
        }
        Albums::Header header;
        // An album deleted since the dialog opened counts as new here, because SaveAlbum will
        // create it again. For id 0 the header is not queried at all.
        if (MAlbumID == 0 || !Albums::LoadHeader(MAlbumID, header)) {
            // A new album is the basket: there must be something in it.
            if (!Albums::BasketHasRows()) {
                zk::MsgBox(Albums::kBasketEmpty, zk::MsgButtons::OK, zk::MsgIcon::Critical);
                return false;
            }
        }
        header.name = name;
        header.author = TxtAuthor->text();
        header.notes = zk::StoredText(TxtDes);
        // The id is stored before accept() closes the dialog, so SavedAlbumId() is ready when
        // exec() returns.
        m_saved = Albums::SaveAlbum(MAlbumID, header);
        accept();
        return true;
    } catch (...) {
        // Nothing was written; the dialog stays open with what was typed.
        ReportError(QStringLiteral("SSCmdOk_Click"), false);
        return false;
    }
}

void FrmAlbum::SSCmdCancel_Click()
{
    reject();
}

void ShowAlbumDialog(int albumId, QWidget* owner)
{
    FrmAlbum dialog(owner);
    dialog.MAlbumID = albumId;
    dialog.exec();
}
