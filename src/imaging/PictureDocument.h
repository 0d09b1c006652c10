#pragma once
// Text documents (the program's rich text boxes) whose
// resources are read through one guarded loader: a page or a pasted text can
// name any file as a picture or a style sheet, and the document reads what it
// names as it parses and lays the page out.
#include <QTextBrowser>
#include <QTextDocument>

#include <memory>

class QTextEdit;

// The most bytes a page may have (the text of a browser's page, a document
// the mail editor opens).
constexpr qint64 kMaxPageBytes = 32LL * 1024 * 1024;
// The most bytes a style sheet a page links or imports may have.
constexpr qint64 kMaxStyleSheetBytes = 4LL * 1024 * 1024;

// What the resources one page of a text document may bring in together (the
// page on show: a document given a new page, by setHtml, setSource or clear,
// starts afresh and lets go of what the last one read). Far past any page the
// program makes or a user writes, they bound what a crafted page can cost:
// - pixels: the pictures it decodes together, as many as the largest single
//   picture may have (any picture the readers take can be shown on its own);
// - bytes: everything its pictures, style sheets and data addresses hold
//   together, more than the pixels above take stored uncompressed;
// - style sheets: the text handed to the page's style sheet parser, counted
//   for every name the page gives a sheet (each name is parsed anew), as much
//   as one sheet may hold: parsing costs far more per byte than reading.
// A resource past the budget is missing (a picture shows as the placeholder).
constexpr qint64 kPageBudgetPixels = 100'000'000;
constexpr qint64 kPageBudgetBytes = 512LL * 1024 * 1024;
constexpr qint64 kPageBudgetStyleSheetBytes = kMaxStyleSheetBytes;

// What a text view lays out at once. A view lays a paragraph out whole, and
// its cost grows with the paragraph's text and far faster with its longest
// stretch that may not be broken across lines (a word, an address):
// - the text of a page (an HTML page's markup outside its data addresses,
//   which are read as resources, not laid out; a plain text whole);
// - the longest stretch of that text without a place to break a line.
// A page past either is not given to a view: it says so in a sentence.
constexpr qint64 kMaxViewTextChars = 2LL * 1024 * 1024;
constexpr qint64 kMaxViewUnbrokenChars = 10'000;

// Whether a view lays out `html` (`plain`: a plain text) at once; false, with
// `reason` saying why in a sentence, for a page past the bounds above.
bool PageFitsView(QStringView page, bool plain, QString* reason = nullptr);

// Reads a page or a style sheet: only a regular file (a link is followed to
// what it names; a pipe, a device, a socket or a folder is refused without
// waiting on it) of at most `maxBytes`. False, with `reason` saying why in a
// sentence, for any other name.
bool ReadTextResource(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* reason = nullptr);

// A page's resources: pictures pass PictureIO's checks (one the checks
// refuse, or that cannot be read, shows as a small placeholder; no decoder
// sees it), style sheets and pages are read by ReadTextResource (one that is
// refused is missing). Relative names are taken as the view takes them: from
// the page's address, then a browser's search paths. A page reads each file
// once and decodes each picture once, however many names lead to it (a link,
// another spelling, a query or fragment after the file's name), within the
// page budget above; a data address whose length alone is past what is left
// is refused before it is decoded.
class GuardedTextDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit GuardedTextDocument(QObject* parent = nullptr);
    ~GuardedTextDocument() override;

    // What the page on show has read and what is left of its budget.
    struct Page;
    Page& page() { return *m_page; }
    // The pictures of the page still on their way. A view's pictures are
    // decoded off the window thread: each shows the placeholder until it
    // comes, and the page is then laid out anew.
    int picturesPending() const;

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::unique_ptr<Page> m_page;
};

// Gives the view a GuardedTextDocument that keeps the settings of the one it
// had. Called where the view is made, before it gets any text.
void UseGuardedPictures(QTextEdit* view);

// Reads the page at `name` as a view of `document` does (a data address, or
// a file by ReadTextResource within kMaxPageBytes, a relative name taken as
// the view takes it). False when it cannot be read.
bool ReadPageResource(QTextDocument* document, const QUrl& name, QByteArray& bytes);
