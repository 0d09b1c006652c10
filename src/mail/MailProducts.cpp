/*
 * Mails the pictures listed in a database table: MailProducts joins that table with tblPictures,
 * settles the recipient with the user, then writes a text line for each row and attaches the row's
 * picture when its file is found. A picture to attach first goes through ShrinkJpegForMail, which
 * takes its limits from the [Default] table and re-encodes copies in the data folder's MailTemp.
 * Exceptions in either function are caught and reported there, so a caller sees an ordinary
 * return.
 */
#include "mail/MailProducts.h"

#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "imaging/PictureHelpers.h"
#include "core/SharedState.h"
#include "imaging/cDIBSection.h"
#include "platform/Cursor.h"
#include "platform/Error.h"
#include "platform/Mail.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace {

const QString CRLF = QStringLiteral("\r\n");

qint64 fileKb(const QString& path)
{
    return SizeInKb(QFileInfo(path).size());
}

void copyOver(const QString& from, const QString& to)
{
    // QFile::copy refuses to write over an existing file, so an old target has to go first. The
    // result of the removal is not checked: a target that was not there is no error, and one that
    // could not be removed makes the copy fail.
    QFile::remove(to);
    if (!QFile::copy(from, to))
        zk::throwFileError(to, QStringLiteral("write"));
}

bool isPlainTableName(const QString& table)
{
    // A table name cannot be bound as an SQL parameter, so it is pasted into the query text. The
    // pattern takes letters, digits and underscores with no digit in front: "Enquiry" passes, "my
    // table" does not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(table).hasMatch();
}

}  // namespace

qint64 SizeInKb(qint64 bytes)
{
    // For example, 1536 bytes are 1.5 KB and give 2, and 2560 bytes are 2.5 KB and give 2 as well.
    return qint64(std::nearbyint(double(bytes) / 1024.0));   // the default rounding: half to even
}

QString ShrinkJpegForMail(const QString& picturePath)
{
    try {
        const QFileInfo picture(picturePath);
        // A missing file gives an empty string, while settings that ask for no shrinking give the
        // path back unchanged.
        if (!picture.isFile())
            return QString();
        const zk::Recordset options = DbConnection.query(QStringLiteral("SELECT AskOpt, OptSize, CompSize FROM [Default]"));
        if (options.isEmpty())
            return picturePath;
        // Set before the other checks, so it reflects AskOpt even when the picture is then left
        // alone.
        OptimizeMailPictures = options.flag(QStringLiteral("AskOpt"));
        const qint64 limit = NullToDefault(options.value(QStringLiteral("OptSize")), QStringLiteral("0")).toLongLong();
        const int quality0 = NullToDefault(options.value(QStringLiteral("CompSize")), QStringLiteral("0")).toInt();
        if (!OptimizeMailPictures || limit <= 0)
            return picturePath;
        // The throw ends in the catch below: the error is reported and the caller gets an empty
        // string.
        if (quality0 < 0 || quality0 > 255)
            throw zk::AppError(6, zk::kRuntimeSource, QStringLiteral("Overflow"));
        int quality = quality0;

        const QDir mailTemp(QDir(DataFolderPath).filePath(DataNames::MailTemp));
        if (!mailTemp.exists())
            QDir().mkpath(mailTemp.path());
        const QString base = picture.completeBaseName();
        // For "ring.jpg" the encoder reads "Tempring.jpg" and writes "TempSavering.jpg"; the
        // finished copy is "ring.jpg" in the same folder.
        const QString work = mailTemp.filePath(QStringLiteral("Temp") + base + QStringLiteral(".jpg"));
        const QString latest = mailTemp.filePath(QStringLiteral("TempSave") + base + QStringLiteral(".jpg"));
        QFile::remove(work);
        const QString ext = picture.suffix().toLower();
        qint64 size = fileKb(picturePath);
        // A picture exactly at the limit is left alone here, whereas a re-encoded one must come
        // out below it to end the loop.
        if ((ext != QLatin1String("jpg") && ext != QLatin1String("jpeg")) || size <= limit)
            return picturePath;

        copyOver(picturePath, work);
        // Captures by reference, so a lower quality set between two calls counts from the next
        // call on. False means the working copy could not be read as a JPEG.
        auto encode = [&]() {
            cDIBSection dib;
            if (!ReadJpeg(dib, work))
                return false;
            WriteJpeg(dib, latest, quality);
            dib.ClearUp();
            return true;
        };
        if (!encode())
            return picturePath;
        size = fileKb(latest);
        if (size >= limit) {
            const bool more = zk::MsgBox(QStringLiteral("the file size is still exceeding desired Optimize size") + CRLF
                                             + QStringLiteral("You want to continue doing resizing") + CRLF
                                             + QStringLiteral("Or you want to view the graphic file first and then resize it.")
                                             + CRLF + QStringLiteral("For resizing click Yes."),
                                         zk::MsgButtons::YesNo, zk::MsgIcon::None) == zk::MsgResult::Yes;
            // The question is asked once and its answer holds for the whole loop. Each round
            // encodes the previous output and lowers the quality afterwards: starting from 80,
            // with a size that stays too large, the encodings run at 80, 80, 60, 40 and 20, and
            // then the floor ends the loop even if the limit is not met.
            while (size >= limit && more) {
                copyOver(latest, work);
                QFile::remove(latest);
                if (!encode())
                    return picturePath;
                if (quality <= 20)
                    break;
                quality -= 20;
                size = fileKb(latest);
            }
        }
        const QString shrunk = mailTemp.filePath(base + QStringLiteral(".jpg"));
        copyOver(latest, shrunk);
        QFile::remove(work);
        QFile::remove(latest);
        return shrunk;
    } catch (...) {
        ReportError(QString(), false);
        return QString();
    }
}

void MailProducts(const QString& table, QString& recipient, const QString& subject)
{
    try {
        if (!isPlainTableName(table))
            throw zk::AppError(52, zk::kRuntimeSource, QStringLiteral("Bad file name or number"));
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT tblPictures.IDPict, tblPictures.Comments, tblPictures.PictFileName, tblPictures.CoName "
                           "FROM tblPictures INNER JOIN %1 ON tblPictures.IDPict = %1.PictId WHERE tblPictures.Flag = 0")
                .arg(table));
        if (rs.isEmpty())
            return;
        // The recipient: asked for until a valid address is given or the user gives up.
        for (;;) {
            // Giving up takes two steps: an empty or cancelled input leads to the question, and
            // only an answer other than Yes leaves. The caller's recipient is then blank and
            // nothing is sent.
            while (recipient.trimmed().isEmpty()) {
                bool ok = false;
                recipient = zk::Prompts().inputText(zk::kAppTitle, QStringLiteral("Fill receipeint email address"),
                                                    QStringLiteral("name@example.com"), &ok);
                if (!ok)
                    recipient.clear();
                if (recipient.trimmed().isEmpty()
                    && zk::MsgBox(QStringLiteral("enter email id or cancel mail "), zk::MsgButtons::YesNo) != zk::MsgResult::Yes)
                    return;
            }
            recipient = recipient.trimmed();
            if (zk::IsValidMailAddress(recipient))
                break;
            zk::MsgBox(QStringLiteral("\"%1\" is not a valid e-mail address.").arg(recipient), zk::MsgButtons::OK,
                       zk::MsgIcon::Exclamation);
            recipient.clear();
        }

        zk::WaitCursor wait;
        QDir().mkpath(QDir(DataFolderPath).filePath(DataNames::MailTemp));
        zk::MailMessage message;
        message.to << recipient;
        message.subject = subject;
        message.highImportance = true;
        message.readReceipt = true;
        message.confidential = true;
        QString body;
        int n = 1;
        // The number advances in the loop header and the text line is added before the file
        // checks, so a row without a usable picture keeps its line. If the second of three files
        // is missing, the body still has (1), (2) and (3), with two attachments.
        for (int i = 0; i < rs.recordCount(); ++i, ++n) {
            const QVariantList& row = rs.rows().at(i);
            body += QStringLiteral("(") + QString::number(n) + QStringLiteral(") :")
                    + row.value(rs.fieldIndex(QStringLiteral("Comments"))).toString() + CRLF;
            const QString fileName = row.value(rs.fieldIndex(QStringLiteral("PictFileName"))).toString();
            if (fileName.isEmpty() || !zk::IsSafeFileName(fileName))
                continue;
            const QString picture = zk::FindCaseInsensitive(QDir(DataFolderPath).filePath(fileName));
            if (!QFileInfo(picture).isFile())
                continue;
            zk::MailAttachment a;
            a.path = ShrinkJpegForMail(picture);
            if (a.path.isEmpty())
                a.path = picture;   // a picture that could not be shrunk goes as it is
            message.attachments << a;
        }
        message.textBody = body;
        const zk::MailResult result = zk::SendMail(message);
        // Restored before the message box, so the user does not answer it under a wait cursor.
        wait.restore();
        if (!result.ok)
            zk::MsgBox(QStringLiteral("The mail could not be sent.\n%1").arg(result.message), zk::MsgButtons::OK,
                       zk::MsgIcon::Critical);
    } catch (...) {
        ReportError(QStringLiteral("MailProducts"), false);
    }
}
