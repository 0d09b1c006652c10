#pragma once
// The company profile (the one row of Person) and its two general documents,
// the FAQ and the terms and conditions (row 1 of TblFAQ): each is a file copied
// into the data folder's PersionalInfo folder under a fixed name, or a web
// address.
#include <QString>

namespace CompanyStore {

// The Person columns that the profile window edits.
struct CompanyInfo {
    QString compname;
    QString address;
    QString email;
    QString email1;
    QString phone;
    QString fax;
    QString contact;     // ContactP
    QString web;
    QString briefNote;   // not shown; written back as loaded
    QString currency;    // RepAdd2, not shown; "US$" when empty
};

// One document as the window edits it.
struct CompanyDocument {
    bool isDocument = true;   // true: a file copied into PersionalInfo; false: a web link
    QString name;             // display name
    QString path;             // the source file's path or the web address
};

// Name prefixes of the copies.
inline const QString kFaqPrefix = QStringLiteral("PIFAQ");
inline const QString kTermsPrefix = QStringLiteral("PITC");

// "PIFAQ." / "PITC." followed by the extension of `sourcePath` as the file
// system reports it (the text after the last dot of the file name, in its own
// case; empty when the name has no dot).
QString DocumentCopyName(const QString& prefix, const QString& sourcePath);

// The data folder's PersionalInfo folder (an existing folder of another letter
// case is used as it is); created when missing. Errors reach the caller.
QString DocumentsFolder();

// The path a document's box shows for a stored row: for a document the copy
// (when its name is safe and the file exists), else the source path when that
// file exists, else ""; for a web link the stored address.
QString ShownDocumentPath(bool isDocument, const QString& copyName, const QString& sourcePath);

// Loads the profile; false when Person has no row. Errors reach the caller.
bool LoadCompany(CompanyInfo& info);

// Writes the Person row (when there is one; none is added) and row 1 of
// TblFAQ (added when missing) in one transaction. Errors reach the caller.
void SaveCompany(const CompanyInfo& info, const CompanyDocument& faq, const CompanyDocument& terms);

// A document's copy made beside its target under a temporary name.
struct StagedDocument {
    QString folder;
    QString staging;
    QString target;
    QString copyName;
};

// Copies a document's source file into PersionalInfo under a temporary name
// when the source names an existing file other than the copy itself; false
// (and nothing copied) otherwise. Errors reach the caller, with nothing left behind.
bool StageDocument(const QString& prefix, const QString& sourcePath, StagedDocument& staged);
// Puts a staged copy in place under its copy name, replacing a copy of that
// name (in any letter case). Nothing for an empty stage. Errors reach the caller.
void InstallDocument(const StagedDocument& staged);
// Removes a staged copy that was not installed.
void DiscardDocument(const StagedDocument& staged);

// SaveCompany with the copies of both documents, all or nothing: "" when
// done, else why a copy failed (no row written, no copy replaced). Database
// errors reach the caller, with nothing written.
QString SaveCompanyAndDocuments(const CompanyInfo& info, const CompanyDocument& faq, const CompanyDocument& terms);

}  // namespace CompanyStore
