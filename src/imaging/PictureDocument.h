#pragma once
// Text documents (of the browsers, the mail editor, the printed pages) whose
// resources are read through one guarded loader: a page or a pasted text can
// name any file as a picture or a style sheet, and the document reads what it
// names as it parses and lays the page out.
#include <QTextBrowser>
#include <QTextDocument>

class QTextEdit;

// The most bytes a page may have (the text of a browser's page, a document
// the mail editor opens).
constexpr qint64 kMaxPageBytes = 32LL * 1024 * 1024;
// The most bytes a style sheet a page links or imports may have.
constexpr qint64 kMaxStyleSheetBytes = 4LL * 1024 * 1024;

// Reads a page or a style sheet: only a regular file (a link is followed to
// what it names; a pipe, a device, a socket or a folder is refused without
// waiting on it) of at most `maxBytes`. False, with `reason` saying why in a
// sentence, for any other name.
bool ReadTextResource(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* reason = nullptr);

// A page's resources: pictures pass PictureIO's checks (one the checks
// refuse, or that cannot be read, shows as a small placeholder; no decoder
// sees it), style sheets and pages are read by ReadTextResource (one that is
// refused is missing). Relative names are taken as the view takes them: from
// the page's address, then a browser's search paths.
class GuardedTextDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit GuardedTextDocument(QObject* parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// Gives the view a GuardedTextDocument that keeps the settings of the one it
// had. Called where the view is made, before it gets any text.
void UseGuardedPictures(QTextEdit* view);

// A browser whose page (setSource) and everything the page names are read
// through the loader of GuardedTextDocument.
class GuardedTextBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit GuardedTextBrowser(QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;
};
