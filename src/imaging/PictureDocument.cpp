#include "imaging/PictureDocument.h"
#include "imaging/PictureWorkers.h"

#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStringDecoder>
#include <QTextEdit>
#include <QTextBoundaryFinder>
#include <QTextFrame>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <memory>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static_assert(kPageBudgetPixels >= PictureIO::kMaxPixels, "a page can show any one picture the readers take");

// The pixels a page may still decode, taken by each picture before it is
// decoded (by its header) and then by what it holds; the threads that decode
// a view's pictures take from it as the window thread does.
// What is left of a page's pixels. The pictures of a view are decoded on
// several threads at once, yet take from the budget in the order the page
// asked for them (its tickets), so which of them fit does not depend on
// which answer comes first.
struct PixelBudget {
    std::atomic<qint64> left{kPageBudgetPixels};
    std::mutex mutex;
    std::condition_variable turned;
    quint64 issued = 0;   // the last ticket handed out
    quint64 due = 1;      // the ticket whose turn it is

    quint64 ticket()
    {
        std::lock_guard lock(mutex);
        return ++issued;
    }
    // Waits for the ticket's turn (0: no ticket, at once), takes the pixels
    // when they are left and passes the turn on.
    bool takeInTurn(quint64 ticket, qint64 pixels)
    {
        if (ticket == 0)
            return take(pixels);
        std::unique_lock lock(mutex);
        turned.wait(lock, [&] { return due >= ticket; });
        const bool taken = take(pixels);
        if (due == ticket)
            ++due;
        turned.notify_all();
        return taken;
    }
    bool take(qint64 pixels)
    {
        qint64 now = left.load();
        do {
            if (pixels > now)
                return false;
        } while (!left.compare_exchange_weak(now, now - pixels));
        return true;
    }
    void give(qint64 pixels) { left += pixels; }
};

struct GuardedTextDocument::Page {
    QPointer<QTextFrame> root;   // the root frame of the page's content
    qint64 bytes = 0;            // the budget's figures used so far
    qint64 styleSheetBytes = 0;
    std::shared_ptr<PixelBudget> pixels = std::make_shared<PixelBudget>();
    QHash<QString, QVariant> pictures;      // what each file shows, by FileKey
    QHash<QString, QByteArray> styleSheets;  // each style sheet read, by FileKey
    QList<QUrl> given;                       // the names given to the document's resources
    // A view's pictures are decoded off the window thread: which page this
    // is (an answer for another is dropped), the pictures on their way with
    // the names that wait for each, and whether a new layout is due.
    quint64 serial = 0;
    QHash<QString, QList<QUrl>> decoding;
    bool layoutDue = false;

    qint64 bytesLeft() const { return kPageBudgetBytes - bytes; }
    qint64 pixelsLeft() const { return pixels->left.load(); }
};

namespace {

// The bytes a "data:" address holds, into `bytes`, when they are at most
// `maxBytes`. Their number is bounded from the address before anything is
// decoded: every %XX escape is one byte, four base64 characters (its padding
// left out) three.
bool DataAddressBytes(const QUrl& url, qint64 maxBytes, QByteArray& bytes)
{
    bytes.clear();
    const QByteArray text = url.toEncoded();
    const qsizetype comma = text.indexOf(',');
    if (comma < 0)
        return true;   // no body: nothing
    const bool base64 = text.mid(5, comma - 5).toLower().endsWith(";base64");
    const QByteArrayView body = QByteArrayView(text).sliced(comma + 1);
    qint64 length = body.size();
    for (qsizetype at = body.indexOf('%'); at >= 0 && at + 2 < body.size(); at = body.indexOf('%', at + 1)) {
        if (isxdigit(uchar(body[at + 1])) && isxdigit(uchar(body[at + 2])))
            length -= 2;
    }
    if (base64) {
        for (qsizetype at = body.size() - 1; at >= 0 && body[at] == '='; --at)
            --length;   // padding
        length = length * 3 / 4;
    }
    if (length > maxBytes)
        return false;
    const QByteArray plain = QByteArray::fromPercentEncoding(body.toByteArray());
    bytes = base64 ? QByteArray::fromBase64(plain) : plain;
    return qint64(bytes.size()) <= maxBytes;
}

bool IsDataAddress(const QUrl& name)
{
    return name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0;
}

// Drawn, not read: what a picture that is not shown looks like.
QImage Placeholder()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(0, 0, 15, 15);
    p.setPen(QColor(200, 60, 60));
    p.drawLine(3, 3, 12, 12);
    p.drawLine(12, 3, 3, 12);
    return image;
}

// Where a relative name points, as the view would take it: from the page's
// address (a browser's current page, else the document's own address), else
// from the working folder; then, for a browser, from its search paths.
QString LocalPath(const QTextDocument* document, const QUrl& name)
{
    if (name.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + name.path();
    const auto* browser = qobject_cast<const QTextBrowser*>(document->parent());
    QUrl url = name;
    if (url.isRelative()) {
        const QUrl current = browser && browser->source().isValid()
                                 ? browser->source()
                                 : QUrl(document->metaInformation(QTextDocument::DocumentUrl));
        const QFileInfo currentFile(current.toLocalFile());
        if (!current.isRelative() && !(current.isLocalFile() && currentFile.isRelative()))
            url = current.resolved(name);
        else if (currentFile.exists())
            url = QUrl::fromLocalFile(currentFile.absolutePath() + QLatin1Char('/')).resolved(name);
        else
            url.setScheme(QStringLiteral("file"));
    }
    const QString path = url.toLocalFile();
    if (path.isEmpty() || !browser || !QFileInfo(path).isRelative())
        return path;
    for (const QString& folder : browser->searchPaths()) {
        const QString candidate = QDir(folder).filePath(path);
        if (QFileInfo(candidate).isReadable())
            return candidate;
    }
    return path;
}

// The file a path names, however it is spelled or linked to: its device and
// inode (a name that names nothing, or a file built into the program, is its
// path), and its size when it is a plain file. Looked at without opening it.
QString FileKey(const QString& path, qint64* size = nullptr)
{
    if (size)
        *size = 0;
    struct stat st;
    if (path.startsWith(QLatin1Char(':')) || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QLatin1Char('/') + path;
    if (size && S_ISREG(st.st_mode))
        *size = st.st_size;
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

// The document's page: a new one, with its whole budget, when the document's
// content was replaced since the last load (setHtml, setSource and clear
// make a new root frame). The pictures the last page gave the document are
// taken back, so that no page keeps another's; a name still shown is read
// again for the new page. Null for a document that is no GuardedTextDocument.
GuardedTextDocument::Page* CurrentPage(QTextDocument* document)
{
    auto* guarded = qobject_cast<GuardedTextDocument*>(document);
    if (!guarded)
        return nullptr;
    GuardedTextDocument::Page& page = guarded->page();
    QTextFrame* root = document->rootFrame();
    if (page.root != root) {
        static std::atomic<quint64> serials{0};
        const QList<QUrl> given = std::move(page.given);
        page = GuardedTextDocument::Page();
        page.root = root;
        page.serial = ++serials;
        for (const QUrl& name : given)
            document->addResource(QTextDocument::ImageResource, name, QVariant());
    }
    return &page;
}

qint64 Pixels(const QSize& size)
{
    return size.isValid() ? qint64(size.width()) * size.height() : 0;
}

// The size of a picture held in memory, from its header; invalid when the
// checks refuse it (the decoder would too) or the header tells none.
QSize HeaderSize(const QByteArray& bytes)
{
    QSize size;
    return PictureClient::ReadHeader(bytes, size) ? size : QSize();
}

// The picture held in `bytes` (a data address's), or else of the file at
// `path`, within what is left of `budget` (without one, within a page's
// budget), which it then takes; null when it is past that or cannot be
// decoded. Asks a picture worker: any thread.
QImage DecodeWithin(const QByteArray& bytes, const QString& path, PixelBudget* budget, quint64 ticket = 0)
{
    PixelBudget page;
    if (!budget)
        budget = &page;
    QSize header;
    if (!bytes.isEmpty())
        header = HeaderSize(bytes);
    else if (!PictureClient::ReadHeader(path, header))
        header = QSize();
    const qint64 expected = Pixels(header);
    if (!budget->takeInTurn(ticket, expected))
        return QImage();
    QImage image = bytes.isEmpty() ? PictureClient::Decode(path) : PictureClient::DecodeBytes(bytes);
    const qint64 decoded = Pixels(image.size());
    if (decoded > expected && !budget->take(decoded - expected)) {
        budget->give(expected);
        return QImage();
    }
    if (decoded < expected)
        budget->give(expected - decoded);
    return image;
}

// What a picture of a data address, or of the file at `path` (of
// `fileBytes`), brings to the page's budget before it is decoded: its bytes
// (into `bytes` for a data address). False when they are past what is left
// (without a page, past one page's budget), or there is nothing to decode.
bool CountPictureBytes(GuardedTextDocument::Page* page, const QUrl& name, const QString& path, qint64 fileBytes,
                       QByteArray& bytes)
{
    const qint64 bytesLeft = page ? page->bytesLeft() : kPageBudgetBytes;
    if (IsDataAddress(name)) {
        if (!DataAddressBytes(name, qMin(bytesLeft, PictureIO::kDecodeBudgetBytes), bytes) || bytes.isEmpty())
            return false;
        if (page)
            page->bytes += bytes.size();
        return true;
    }
    if (path.isEmpty() || fileBytes > bytesLeft)
        return false;
    if (page)
        page->bytes += fileBytes;
    return true;
}

// The picture of a data address, or of the file at `path` (of `fileBytes`),
// within what is left of the page's budget (without a page, within one
// page's budget); null when it is past that or cannot be decoded.
QImage DecodePicture(GuardedTextDocument::Page* page, const QUrl& name, const QString& path, qint64 fileBytes)
{
    QByteArray bytes;
    if (!CountPictureBytes(page, name, path, fileBytes, bytes))
        return QImage();
    return DecodeWithin(bytes, path, page ? page->pixels.get() : nullptr);
}

// Pixmaps for the window thread, pictures elsewhere, as QTextDocument does.
QVariant Shown(QImage image)
{
    return QCoreApplication::instance() && QThread::currentThread() == qApp->thread()
               ? QVariant(QPixmap::fromImage(std::move(image)))
               : QVariant(image);
}

// Whether the document's pictures are decoded off the window thread: those
// of a view, asked on the window thread, which shows the placeholder until
// each picture comes.
bool DecodesLater(const QTextDocument* document)
{
    QCoreApplication* app = QCoreApplication::instance();
    return qobject_cast<QGuiApplication*>(app) && QThread::currentThread() == app->thread()
           && qobject_cast<const GuardedTextDocument*>(document) && qobject_cast<QWidget*>(document->parent());
}

// The page of `document` when it still shows page `serial`; null when the
// document is gone or shows another page meanwhile.
GuardedTextDocument::Page* PageStillShown(const QPointer<QTextDocument>& document, quint64 serial)
{
    auto* guarded = qobject_cast<GuardedTextDocument*>(document.data());
    if (!guarded)
        return nullptr;
    GuardedTextDocument::Page& page = guarded->page();
    return page.serial == serial && page.root == guarded->rootFrame() ? &page : nullptr;
}

// A picture decoded for page `serial` of `document` (within its budget):
// shown for every name that waits for it, and the page laid out anew once the
// answers that came together are in. Dropped when the document shows another
// page meanwhile.
void PictureArrived(const QPointer<QTextDocument>& document, quint64 serial, const QString& waitKey,
                    const QString& fileKey, QImage image)
{
    GuardedTextDocument::Page* page = PageStillShown(document, serial);
    if (!page)
        return;
    const QList<QUrl> names = page->decoding.take(waitKey);
    if (names.isEmpty())
        return;
    const QVariant picture = Shown(image.isNull() ? Placeholder() : std::move(image));
    if (!fileKey.isEmpty())
        page->pictures.insert(fileKey, picture);
    for (const QUrl& name : names)
        document->addResource(QTextDocument::ImageResource, name, picture);
    if (page->layoutDue)
        return;
    // The answers of a moment are laid out together: a page of many pictures
    // is not laid out anew for each.
    page->layoutDue = true;
    QTimer::singleShot(100, document.data(), [document, serial] {
        GuardedTextDocument::Page* page = PageStillShown(document, serial);
        if (!page)
            return;
        page->layoutDue = false;
        document->markContentsDirty(0, document->characterCount());
    });
}

// Starts the decode of a view's picture off the window thread; the name
// shows the placeholder meanwhile (as do the others of the same picture).
QVariant DecodeLater(QTextDocument* document, GuardedTextDocument::Page* page, const QUrl& name, const QString& path,
                     qint64 fileBytes, const QString& key)
{
    const QString waitKey = key.isEmpty() ? QString::fromLatin1(name.toEncoded()) : key;
    const QVariant placeholder = Shown(Placeholder());
    const auto waiting = page->decoding.find(waitKey);
    if (waiting != page->decoding.end()) {
        waiting->append(name);
        return placeholder;
    }
    QByteArray bytes;
    if (!CountPictureBytes(page, name, path, fileBytes, bytes)) {
        if (!key.isEmpty())
            page->pictures.insert(key, placeholder);
        return placeholder;
    }
    page->decoding.insert(waitKey, {name});
    const QPointer<QTextDocument> target(document);
    const quint64 serial = page->serial;
    const std::shared_ptr<PixelBudget> budget = page->pixels;
    const quint64 ticket = budget->ticket();
    PictureWorkers::WindowThreads()->start([target, serial, waitKey, key, bytes, path, budget, ticket] {
        QImage image = DecodeWithin(bytes, path, budget.get(), ticket);
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [target, serial, waitKey, key, image = std::move(image)]() mutable {
                PictureArrived(target, serial, waitKey, key, std::move(image));
            },
            Qt::QueuedConnection);
    });
    return placeholder;
}

QVariant LoadPicture(QTextDocument* document, const QUrl& name)
{
    GuardedTextDocument::Page* page = CurrentPage(document);
    // One decode for a file however many names the page gives it.
    const QString path = IsDataAddress(name) ? QString() : LocalPath(document, name);
    qint64 fileBytes = 0;
    const QString key = path.isEmpty() ? QString() : FileKey(path, &fileBytes);
    QVariant picture = page && !key.isEmpty() ? page->pictures.value(key) : QVariant();
    if (!picture.isValid() && page && DecodesLater(document)) {
        picture = DecodeLater(document, page, name, path, fileBytes, key);
    } else if (!picture.isValid()) {
        QImage image = DecodePicture(page, name, path, fileBytes);
        if (image.isNull())
            image = Placeholder();
        picture = Shown(std::move(image));
        if (page && !key.isEmpty())
            page->pictures.insert(key, picture);
    }
    document->addResource(QTextDocument::ImageResource, name, picture);
    if (page)
        page->given.append(name);
    return picture;
}

// A style sheet (or any text but the page itself) for `name`, read once for
// the page however many names lead to it, and counted for each name.
QVariant LoadText(QTextDocument* document, const QUrl& name)
{
    GuardedTextDocument::Page* page = CurrentPage(document);
    const qint64 left = page ? qMin(page->bytesLeft(), kPageBudgetStyleSheetBytes - page->styleSheetBytes)
                             : kMaxStyleSheetBytes;
    const qint64 limit = qMin(left, kMaxStyleSheetBytes);
    QByteArray bytes;
    if (IsDataAddress(name)) {
        if (!DataAddressBytes(name, limit, bytes))
            return QVariant();
    } else {
        const QString path = LocalPath(document, name);
        if (path.isEmpty())
            return QVariant();
        const QString key = page ? FileKey(path) : QString();
        if (page && page->styleSheets.contains(key)) {
            bytes = page->styleSheets.value(key);
            if (bytes.size() > limit)
                return QVariant();
        } else {
            if (!ReadTextResource(path, limit, bytes))
                return QVariant();
            if (page)
                page->styleSheets.insert(key, bytes);
        }
    }
    if (page) {
        page->bytes += bytes.size();
        page->styleSheetBytes += bytes.size();
    }
    return bytes;
}

// Every resource a text view of the program reads comes through here. The
// page itself (a browser's setSource) is read within its own limit.
QVariant LoadResource(QTextDocument* document, int type, const QUrl& name)
{
    if (type == QTextDocument::ImageResource)
        return LoadPicture(document, name);
    if (type != QTextDocument::HtmlResource && type != QTextDocument::MarkdownResource)
        return LoadText(document, name);
    QByteArray bytes;
    if (!ReadPageResource(document, name, bytes))
        return QVariant();   // shown as missing
    // A page past what a view lays out at once: the sentence that says so in its place.
    QString reason;
    if (!PageFitsView(QString::fromUtf8(bytes), type == QTextDocument::MarkdownResource, &reason))
        return QVariant(QStringLiteral("<p>%1</p>").arg(reason.toHtmlEscaped()).toUtf8());
    return bytes;
}

bool StartsWithNoCase(QStringView text, qsizetype at, QLatin1StringView word)
{
    return text.size() - at >= word.size() && text.sliced(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

// Elements that continue the line they stand in (the rest start a block of their own).
bool IsInlineElement(QStringView name)
{
    static const QStringList inlineNames{
        QStringLiteral("a"),      QStringLiteral("abbr"), QStringLiteral("acronym"), QStringLiteral("b"),
        QStringLiteral("bdi"),    QStringLiteral("bdo"),  QStringLiteral("big"),     QStringLiteral("cite"),
        QStringLiteral("code"),   QStringLiteral("dfn"),  QStringLiteral("em"),      QStringLiteral("font"),
        QStringLiteral("i"),      QStringLiteral("kbd"),  QStringLiteral("mark"),    QStringLiteral("nobr"),
        QStringLiteral("q"),      QStringLiteral("s"),    QStringLiteral("samp"),    QStringLiteral("small"),
        QStringLiteral("span"),   QStringLiteral("strike"), QStringLiteral("strong"), QStringLiteral("sub"),
        QStringLiteral("sup"),    QStringLiteral("tt"),   QStringLiteral("u"),       QStringLiteral("var"),
    };
    for (const QString& n : inlineNames)
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The markup of an HTML page that a view parses and lays out, counted into
// `markup` (every character but those of data addresses in quoted attribute
// values), and the text it lays out into `text` (what stands outside tags,
// scripts and style sheets; a tag of a block element is a line break). False
// as soon as the markup passes `limit`.
bool PageMarkup(QStringView html, qint64 limit, qint64& markup, QString& text)
{
    markup = 0;
    text.clear();
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
        const qsizetype textEnd = lt < 0 ? n : lt;
        markup += textEnd - i;
        if (markup > limit)
            return false;
        text += html.sliced(i, textEnd - i);
        if (lt < 0)
            break;
        i = lt;
        if (StartsWithNoCase(html, i, QLatin1StringView("<!--"))) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        const qsizetype nameStart = i + 1 < n && html.at(i + 1) == QLatin1Char('/') ? i + 2 : i + 1;
        if (nameStart >= n || !(html.at(nameStart).isLetter() || html.at(nameStart) == QLatin1Char('!'))) {
            text += html.at(i);   // a "<" of the text
            ++markup;
            ++i;
            continue;
        }
        qsizetype at = nameStart;
        while (at < n && (html.at(at).isLetterOrNumber() || html.at(at) == QLatin1Char('!')))
            ++at;
        const QStringView name = html.sliced(nameStart, at - nameStart);
        // To the tag's end; a quoted value that is a data address is a resource.
        while (at < n && html.at(at) != QLatin1Char('>')) {
            const QChar c = html.at(at);
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                qsizetype close = html.indexOf(c, at + 1);
                if (close < 0)
                    close = n - 1;
                if (!StartsWithNoCase(html, at + 1, QLatin1StringView("data:")))
                    markup += close - at;
                at = close + 1;
            } else {
                ++markup;
                ++at;
            }
            if (markup > limit)
                return false;
        }
        i = qMin(n, at + 1);
        if (!IsInlineElement(name))
            text += QLatin1Char('\n');
        const bool script = name.compare(QLatin1String("script"), Qt::CaseInsensitive) == 0;
        if (nameStart == lt + 1 && (script || name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)) {
            // Its content is no text of the page (a style sheet is parsed, so it counts as markup).
            const qsizetype end = html.indexOf(script ? QLatin1String("</script") : QLatin1String("</style"), i,
                                               Qt::CaseInsensitive);
            const qsizetype stop = end < 0 ? n : end;
            markup += stop - i;
            i = stop;
        }
    }
    return markup <= limit;
}

// The longest stretch of `text` in which a line cannot be broken.
qsizetype LongestUnbroken(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
    qsizetype longest = 0, last = 0;
    for (qsizetype at = finder.toNextBoundary(); at >= 0; at = finder.toNextBoundary()) {
        longest = qMax(longest, at - last);
        last = at;
    }
    return qMax(longest, text.size() - last);
}

}  // namespace

bool PageFitsView(QStringView page, bool plain, QString* reason)
{
    qint64 markup = 0;
    QString text;
    bool fits = true;
    if (plain) {
        markup = page.size();
        fits = markup <= kMaxViewTextChars;
        if (fits)
            text = page.toString();
    } else {
        fits = PageMarkup(page, kMaxViewTextChars, markup, text);
    }
    if (!fits) {
        if (reason)
            *reason = QStringLiteral("The page is too large to be shown here: it has more than %1 MB of %2.")
                          .arg(kMaxViewTextChars / (1024 * 1024))
                          .arg(plain ? QStringLiteral("text") : QStringLiteral("text and markup"));
        return false;
    }
    const qsizetype unbroken = LongestUnbroken(text);
    if (unbroken > kMaxViewUnbrokenChars) {
        if (reason)
            *reason = QStringLiteral("The page cannot be shown here: it holds a word of %1 characters, "
                                     "longer than a line of this view can hold (%2).")
                          .arg(unbroken)
                          .arg(kMaxViewUnbrokenChars);
        return false;
    }
    return true;
}

bool ReadTextResource(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* reason)
{
    bytes.clear();
    auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QString tooLarge = QStringLiteral("The file is larger than %1 MB.").arg(maxBytes / (1024 * 1024));
    if (path.startsWith(QLatin1Char(':'))) {   // built into the program
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly))
            return refuse(resource.errorString());
        if (resource.size() > maxBytes)
            return refuse(tooLarge);
        bytes = resource.readAll();
        return true;
    }
    // Opened without waiting (a pipe opens at once), then judged by what was
    // opened: the file a link leads to, not the link.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return refuse(errno == ENXIO ? QStringLiteral("The name is not a plain file.") : qt_error_string(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(QStringLiteral("The name is not a plain file."));
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return refuse(tooLarge);
    }
    // What the file held when it was opened; it may shrink meanwhile, never grow past it.
    bytes.resize(qsizetype(st.st_size));
    qint64 done = 0;
    while (done < st.st_size) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(st.st_size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            bytes.clear();
            return refuse(qt_error_string(error));
        }
        if (got == 0)
            break;
        done += got;
    }
    ::close(fd);
    bytes.truncate(qsizetype(done));
    return true;
}

GuardedTextDocument::GuardedTextDocument(QObject* parent) : QTextDocument(parent), m_page(std::make_unique<Page>()) {}

GuardedTextDocument::~GuardedTextDocument() = default;

int GuardedTextDocument::picturesPending() const
{
    return m_page->root == rootFrame() ? int(m_page->decoding.size()) : 0;
}

QVariant GuardedTextDocument::loadResource(int type, const QUrl& name)
{
    return LoadResource(this, type, name);
}

bool ReadPageResource(QTextDocument* document, const QUrl& name, QByteArray& bytes)
{
    bytes.clear();
    if (IsDataAddress(name))
        return DataAddressBytes(name, kMaxPageBytes, bytes);
    const QString path = LocalPath(document, name);
    return !path.isEmpty() && ReadTextResource(path, kMaxPageBytes, bytes);
}

void UseGuardedPictures(QTextEdit* view)
{
    if (!view || qobject_cast<GuardedTextDocument*>(view->document()))
        return;
    const QTextDocument* old = view->document();
    auto* document = new GuardedTextDocument(view);
    document->setDefaultFont(old->defaultFont());
    document->setDefaultStyleSheet(old->defaultStyleSheet());
    document->setDefaultTextOption(old->defaultTextOption());
    document->setDocumentMargin(old->documentMargin());
    document->setUndoRedoEnabled(old->isUndoRedoEnabled());
    view->setDocument(document);
}

// The meta-object code of this file's classes, here so a program that
// needs none of them links none of their libraries.
#include "moc_PictureDocument.cpp"
