/*
 * Loads and saves the company row of Person and row 1 of TblFAQ, and keeps file copies of the two
 * documents in step with those rows. A document is copied in two stages: it is first staged under
 * a temporary name, then renamed into place, and a stage left over is discarded.
 * SaveCompanyAndDocuments runs the whole sequence inside one transaction: stage both, write the
 * rows, install both, commit. An empty staging path in StagedDocument means there is nothing to
 * install or discard, so a web link or an unchanged copy passes through the later steps without
 * effect.
 */
#include "settings/CompanyProfile.h"

#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace CompanyStore {

namespace {

// The folder as it is spelled on disk, or the one spelling of a new one.
QString documentsFolderPath()
{
    const QString wanted = zk::JoinPath(DataFolderPath, DataNames::CompanyDocuments);
    return zk::FolderExistsNoCase(wanted) ? zk::FindCaseInsensitive(wanted) : wanted;
}

bool samePath(const QString& a, const QString& b)
{
    // The absolute paths are compared first because that also works for files that do not exist.
    // The canonical paths then catch two spellings that reach one file through a link.
    const QFileInfo fa(a), fb(b);
    if (fa.absoluteFilePath().compare(fb.absoluteFilePath(), Qt::CaseInsensitive) == 0)
        return true;
    const QString ca = fa.canonicalFilePath();
    // A missing file has an empty canonical path; without this test two missing files would count
    // as the same.
    return !ca.isEmpty() && ca == fb.canonicalFilePath();
}

// The order of these four values must match the column order of both TblFAQ statements in
// SaveCompany.
QVariantList documentValues(const CompanyDocument& d, const QString& prefix)
{
    // name, path, file name, document switch
    return {d.name, d.path, d.isDocument ? DocumentCopyName(prefix, d.path) : d.path, d.isDocument};
}

}  // namespace

QString DocumentCopyName(const QString& prefix, const QString& sourcePath)
{
    const QString name = QFileInfo(sourcePath).fileName();
    // With prefix "PIFAQ", "Guide.v2.PDF" gives "PIFAQ.PDF", since only the text after the last
    // dot counts. "README" gives "PIFAQ." with the dot kept.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? name.mid(dot + 1) : QString();
    return prefix + QLatin1Char('.') + extension;
}

QString DocumentsFolder()
{
    const QString folder = documentsFolderPath();
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        zk::throwFileError(folder, QStringLiteral("cannot create the folder"));
    return folder;
}

QString ShownDocumentPath(bool isDocument, const QString& copyName, const QString& sourcePath)
{
    if (!isDocument)
        return sourcePath;
    if (!copyName.isEmpty() && zk::IsSafeFileName(copyName)) {
        // The path comes from documentsFolderPath, not DocumentsFolder, so looking up a document
        // does not create the folder.
        const QString copy = zk::JoinPath(documentsFolderPath(), copyName);
        if (zk::FileExistsNoCase(copy))
            return zk::FindCaseInsensitive(copy);
    }
    if (!sourcePath.isEmpty() && QFileInfo(sourcePath).isFile())
        return sourcePath;
    return QString();
}

bool LoadCompany(CompanyInfo& info)
{
    const zk::Recordset rs = DbConnection.query(QStringLiteral("Select * from Person"));
    // Without a row, info keeps whatever the caller had in it.
    if (rs.isEmpty())
        return false;
    info.compname = rs.text(QStringLiteral("compname"));
    info.address = rs.text(QStringLiteral("Address"));
    info.currency = rs.text(QStringLiteral("RepAdd2"));
    if (info.currency.isEmpty())
        info.currency = QStringLiteral("US$");
    info.phone = rs.text(QStringLiteral("Phone"));
    info.fax = rs.text(QStringLiteral("Fax"));
    info.email = rs.text(QStringLiteral("Email"));
    info.email1 = rs.text(QStringLiteral("Email1"));
    info.contact = rs.text(QStringLiteral("ContactP"));
    info.web = rs.text(QStringLiteral("web"));
    info.briefNote = rs.text(QStringLiteral("Briefnote"));
    return true;
}

void SaveCompany(const CompanyInfo& info, const CompanyDocument& faq, const CompanyDocument& terms)
{
    zk::Transaction tx(DbConnection);
    // The profile is one row; a table without it stays empty.
    DbConnection.execute(
        QStringLiteral("update Person set compname = ?, Address = ?, RepAdd2 = ?, Phone = ?, Briefnote = ?, Fax = ?, "
                       "Email = ?, Email1 = ?, ContactP = ?, web = ? where rowid = (select min(rowid) from Person)"),
        {info.compname, info.address, info.currency.isEmpty() ? QStringLiteral("US$") : info.currency, info.phone,
         info.briefNote, info.fax, info.email, info.email1, info.contact, info.web});

    // FAQ values come first, then the terms: eight values for eight placeholders. Id is a literal
    // in both statements, so one list serves the update and the insert.
    QVariantList values = documentValues(faq, kFaqPrefix) + documentValues(terms, kTermsPrefix);
    const bool exists = !DbConnection.query(QStringLiteral("select Id from TblFAQ where Id = 1")).isEmpty();
    if (exists) {
        DbConnection.execute(QStringLiteral("update TblFAQ set FAQDesName = ?, FAQDesPath = ?, FAQFileName = ?, "
                                            "FAQWLFile = ?, DesName = ?, DesPath = ?, FileName = ?, WLFile = ? where Id = 1"),
                             values);
    } else {
        DbConnection.execute(QStringLiteral("insert into TblFAQ (FAQDesName, FAQDesPath, FAQFileName, FAQWLFile, DesName, "
                                            "DesPath, FileName, WLFile, Id) values (?,?,?,?,?,?,?,?,1)"),
                             values);
    }
    tx.commit();
}

bool StageDocument(const QString& prefix, const QString& sourcePath, StagedDocument& staged)
{
    // Clearing the stage first means that a false return or an error leaves it empty, whatever it
    // held before.
    staged = StagedDocument();
    if (sourcePath.isEmpty() || !QFileInfo(sourcePath).isFile())
        return false;
    const QString folder = DocumentsFolder();
    const QString copyName = DocumentCopyName(prefix, sourcePath);
    const QString target = zk::JoinPath(folder, copyName);
    // ShownDocumentPath can return the copy's own path, so saving an unchanged document can arrive
    // here with source and target equal.
    if (samePath(sourcePath, target))
        return false;

    // Copy beside the target first, so that a failed copy keeps the old one.
    const QString staging = zk::JoinPath(folder, copyName + QStringLiteral(".tmp"));
    // QFile::copy does not overwrite, so a leftover temporary file has to go first.
    if (QFileInfo::exists(staging) && !QFile::remove(staging))
        zk::throwFileError(staging, QStringLiteral("cannot replace the file"));
    QFile source(sourcePath);
    if (!source.copy(staging)) {
        const QString why = source.errorString();
        QFile::remove(staging);
        zk::throwFileError(sourcePath, why);
    }
    // Filled only once the copy is complete; until then the caller's stage stays empty.
    staged.folder = folder;
    staged.staging = staging;
    staged.target = target;
    staged.copyName = copyName;
    return true;
}

void InstallDocument(const StagedDocument& staged)
{
    if (staged.staging.isEmpty())
        return;
    // A copy of the same name in another letter case is the same copy: replace it.
    const QDir dir(staged.folder);
    // The old copy must be gone before the rename below, because QFile::rename does not replace an
    // existing file. Hidden and system files are listed too, since they would block it as well.
    for (const QString& existing : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (existing.compare(staged.copyName, Qt::CaseInsensitive) == 0 && !QFile::remove(dir.filePath(existing))) {
            QFile::remove(staged.staging);
            zk::throwFileError(dir.filePath(existing), QStringLiteral("cannot replace the file"));
        }
    }
    if (!QFile::rename(staged.staging, staged.target)) {
        QFile::remove(staged.staging);
        zk::throwFileError(staged.target, QStringLiteral("cannot write the file"));
    }
}

void DiscardDocument(const StagedDocument& staged)
{
    // After a successful install the temporary file has been renamed away, so a discard then does
    // nothing.
    if (!staged.staging.isEmpty() && QFileInfo(staged.staging).isFile())
        QFile::remove(staged.staging);
}

QString SaveCompanyAndDocuments(const CompanyInfo& info, const CompanyDocument& faq, const CompanyDocument& terms)
{
    StagedDocument stagedFaq, stagedTerms;
    auto discard = [&] {
        DiscardDocument(stagedFaq);
        DiscardDocument(stagedTerms);
    };
    // Opened outside the try blocks so that it spans all the steps; each return or throw before
    // the commit leaves the rows unchanged.
    zk::Transaction tx(DbConnection);
    try {
        // The copies are made before anything is written, so that a copy that
        // fails leaves the rows as they were.
        if (faq.isDocument)
            StageDocument(kFaqPrefix, faq.path, stagedFaq);
        if (terms.isDocument)
            StageDocument(kTermsPrefix, terms.path, stagedTerms);
    } catch (const zk::AppError& e) {
        // The FAQ may already be staged when copying the terms fails, so both stages are
        // discarded.
        discard();
        return e.description();
    }
    try {
        SaveCompany(info, faq, terms);
    } catch (...) {
        // Database errors go on to the caller as exceptions, unlike copy errors, which become the
        // returned text.
        discard();
        throw;
    }
    try {
        // Installing comes after the rows are written, so a database error there leaves the old
        // copies untouched, and before the commit, so a failed install can still undo the rows.
        InstallDocument(stagedFaq);
        InstallDocument(stagedTerms);
    } catch (const zk::AppError& e) {
        discard();
        return e.description();   // the transaction rolls back
    }
    tx.commit();
    return QString();
}

}  // namespace CompanyStore
