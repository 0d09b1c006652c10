#include "mail/InlinePictures.h"

#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "mail/MailHtml.h"
#include "platform/Paths.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUuid>

#include <sys/stat.h>

namespace zk::mail {

namespace {

bool IsNameChar(QChar c)
{
    return !c.isSpace() && c != QLatin1Char('>') && c != QLatin1Char('/') && c != QLatin1Char('=')
           && c != QLatin1Char('"') && c != QLatin1Char('\'');
}

// An attribute value as a browser reads it: character references decoded.
QString DecodeReferences(const QString& value)
{
    if (!value.contains(QLatin1Char('&')))
        return value;
    static const QHash<QString, QString> named{
        {QStringLiteral("amp"), QStringLiteral("&")},  {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},   {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")}, {QStringLiteral("nbsp"), QString(QChar(0xA0))},
    };
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const qsizetype semi = value.at(i) == QLatin1Char('&') ? value.indexOf(QLatin1Char(';'), i) : -1;
        if (semi < 0 || semi - i > 10) {
            out += value.at(i);
            continue;
        }
        const QString ref = value.mid(i + 1, semi - i - 1);
        QString text;
        if (ref.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = ref.startsWith(QLatin1String("#x"), Qt::CaseInsensitive) ? ref.mid(2).toUInt(&ok, 16)
                                                                                         : ref.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code < 0x110000) {
                const char32_t c = code;
                text = QString::fromUcs4(&c, 1);
            }
        } else {
            text = named.value(ref.toLower());
        }
        if (text.isEmpty()) {
            out += value.at(i);
            continue;
        }
        out += text;
        i = semi;
    }
    return out;
}

bool IsPlainFile(const QString& path, struct stat& st)
{
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Why the picture at `path` could not be read, from the picture checks' last
// failure on this thread.
QString PictureRefusal()
{
    switch (PictureIO::LastFailure()) {
    case PictureIO::Failure::TooLarge: return QStringLiteral("it is too large");
    case PictureIO::Failure::Bounded:
    case PictureIO::Failure::Limit: return QStringLiteral("it is too large or damaged");
    case PictureIO::Failure::Damaged: return QStringLiteral("its data is damaged");
    case PictureIO::Failure::Denied: return QStringLiteral("it cannot be read (permission denied)");
    case PictureIO::Failure::Missing: return QStringLiteral("it cannot be found");
    case PictureIO::Failure::NotRegular: return QStringLiteral("it is not a file");
    default: return QStringLiteral("it is not a picture the program can read");
    }
}

// The path of `parts` below `folder` as spelled on disk, when it is a plain
// file inside the folder (a link that leads out of it is not), as the
// editor's view finds the files a page names; "" else.
QString FileInside(const QString& folder, const QStringList& parts)
{
    if (folder.isEmpty() || parts.isEmpty())
        return QString();
    const QString base = QFileInfo(folder).canonicalFilePath();
    if (base.isEmpty())
        return QString();
    const QString found = zk::FindCaseInsensitive(base + QLatin1Char('/') + parts.join(QLatin1Char('/')));
    const QString canonical = QFileInfo(found).canonicalFilePath();
    struct stat st;
    if (canonical.isEmpty() || !canonical.startsWith(base + QLatin1Char('/')) || !IsPlainFile(canonical, st))
        return QString();
    return found;
}

// What is done to a stretch of the page: replaced by `text`.
struct Edit {
    qsizetype from, to;
    QString text;
};

QString Applied(const QString& html, const QList<Edit>& edits)
{
    if (edits.isEmpty())
        return html;   // nothing rewritten: the page itself, not a copy
    QString out;
    out.reserve(html.size());
    qsizetype copied = 0;
    for (const Edit& edit : edits) {
        out += QStringView(html).sliced(copied, edit.from - copied);
        out += edit.text;
        copied = edit.to;
    }
    out += QStringView(html).sliced(copied);
    return out;
}

struct Attribute {
    QString name;              // lower case
    qsizetype gap = 0;         // where its leading blanks start
    qsizetype valueStart = 0;
    qsizetype valueEnd = 0;
    qsizetype end = 0;         // past the attribute
    bool quoted = false;
    bool valued = false;
    QString value(const QString& html) const { return html.mid(valueStart, valueEnd - valueStart); }
};

struct Tag {
    QString name;              // lower case
    qsizetype start = 0;       // its "<"
    qsizetype end = 0;         // past its ">"
    qsizetype textEnd = 0;     // a script or style: where its text ends; else `end`
    qsizetype elementEnd = 0;  // a script or style: past its end tag; else `end`
    QList<Attribute> attributes;
};

// Calls `visit` with every start tag of the page, in order; comments and the
// text of scripts and style sheets are passed over.
template <typename Visit>
void ScanTags(const QString& html, Visit&& visit)
{
    const qsizetype n = html.size();
    qsizetype i = 0;
    Tag tag;
    while (i < n) {
        i = html.indexOf(QLatin1Char('<'), i);
        if (i < 0)
            break;
        if (QStringView(html).sliced(i).startsWith(QLatin1String("<!--"))) {
            const qsizetype at = html.indexOf(QLatin1String("-->"), i + 4);
            i = at < 0 ? n : at + 3;
            continue;
        }
        qsizetype at = i + 1;
        if (at >= n || !html.at(at).isLetter()) {
            i = at;
            continue;
        }
        while (at < n && IsNameChar(html.at(at)))
            ++at;
        tag.name = html.mid(i + 1, at - i - 1).toLower();
        tag.start = i;
        tag.attributes.clear();
        while (at < n && html.at(at) != QLatin1Char('>')) {
            Attribute a;
            a.gap = at;
            while (at < n && (html.at(at).isSpace() || html.at(at) == QLatin1Char('/')))
                ++at;
            if (at >= n || html.at(at) == QLatin1Char('>'))
                break;
            const qsizetype nameStart = at;
            while (at < n && IsNameChar(html.at(at)))
                ++at;
            if (at == nameStart) {   // a stray quote or "="
                ++at;
                continue;
            }
            a.name = html.mid(nameStart, at - nameStart).toLower();
            a.end = at;
            qsizetype look = at;
            while (look < n && html.at(look).isSpace())
                ++look;
            if (look >= n || html.at(look) != QLatin1Char('=')) {
                tag.attributes << a;   // an attribute without a value
                continue;
            }
            at = look + 1;
            while (at < n && html.at(at).isSpace())
                ++at;
            if (at >= n)
                break;
            a.valued = true;
            a.valueStart = at;
            a.valueEnd = at;
            const QChar quote = html.at(at);
            a.quoted = quote == QLatin1Char('"') || quote == QLatin1Char('\'');
            if (a.quoted) {
                a.valueStart = at + 1;
                a.valueEnd = html.indexOf(quote, a.valueStart);
                if (a.valueEnd < 0)
                    a.valueEnd = n;
                a.end = qMin(n, a.valueEnd + 1);
            } else {
                while (a.valueEnd < n && !html.at(a.valueEnd).isSpace() && html.at(a.valueEnd) != QLatin1Char('>'))
                    ++a.valueEnd;
                a.end = a.valueEnd;
            }
            at = a.end;
            tag.attributes << a;
        }
        tag.end = at < n ? at + 1 : n;
        tag.elementEnd = tag.textEnd = tag.end;
        if (tag.name == QLatin1String("script") || tag.name == QLatin1String("style")) {
            // Its text runs to its end tag.
            const qsizetype close = html.indexOf(QStringLiteral("</") + tag.name, tag.end, Qt::CaseInsensitive);
            if (close < 0) {
                tag.elementEnd = tag.textEnd = n;
            } else {
                tag.textEnd = close;
                const qsizetype gt = html.indexOf(QLatin1Char('>'), close);
                tag.elementEnd = gt < 0 ? n : gt + 1;
            }
        }
        visit(const_cast<const Tag&>(tag));
        i = tag.elementEnd;
    }
}

// Relative names of a page whose <base> is a web address are web addresses.
bool HasWebBase(const QString& html)
{
    static const QRegularExpression base(QStringLiteral(R"rx(<base\b[^>]*\bhref\s*=\s*["']?\s*(https?:|//))rx"),
                                         QRegularExpression::CaseInsensitiveOption);
    return base.match(html).hasMatch();
}

bool IsPictureAttribute(const Tag& tag, const Attribute& a)
{
    return a.valued && ((tag.name == QLatin1String("img") && a.name == QLatin1String("src"))
                        || a.name == QLatin1String("background"));
}

// A value put in place of another, in quotes of its own when it had none.
QString ValueText(const Attribute& a, const QString& value)
{
    return a.quoted ? value : QLatin1Char('"') + value + QLatin1Char('"');
}

QString ContentTypeOf(const QByteArray& format)
{
    return format == "jpeg" || format == "jpg" ? QStringLiteral("image/jpeg") : QStringLiteral("image/png");
}

}  // namespace

QString PictureCopy::dataAddress() const
{
    return QStringLiteral("data:") + type + QStringLiteral(";base64,") + QString::fromLatin1(bytes.toBase64());
}

QString PictureCopy::partName() const
{
    const QFileInfo info(file);
    const QString suffix = info.suffix().toLower();
    const bool jpeg = type == QLatin1String("image/jpeg");
    if (jpeg ? (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) : suffix == QLatin1String("png"))
        return info.fileName();
    return info.completeBaseName() + (jpeg ? QStringLiteral(".jpg") : QStringLiteral(".png"));
}

PictureCopy ReadPictureCopy(const QString& path)
{
    PictureCopy copy;
    copy.file = path;
    PictureIO::ClearFailure();
    QSize size;
    QByteArray format;
    if (!PictureClient::ReadHeader(path, size, &format) || size.isEmpty()) {
        copy.refusal = PictureRefusal();
        return copy;
    }
    const QImage image = PictureClient::Decode(path);
    if (image.isNull()) {
        copy.refusal = PictureRefusal();
        return copy;
    }
    copy.type = ContentTypeOf(format.toLower());
    QBuffer buffer(&copy.bytes);
    buffer.open(QIODevice::WriteOnly);
    const bool jpeg = copy.type == QLatin1String("image/jpeg");
    if (!(jpeg ? image.convertToFormat(QImage::Format_RGB32).save(&buffer, "JPEG", 92) : image.save(&buffer, "PNG"))) {
        copy.bytes.clear();
        copy.refusal = QStringLiteral("it could not be copied");
    }
    return copy;
}

bool FileInFolder(const QString& file, const QString& folder)
{
    if (folder.isEmpty())
        return false;
    const QString base = QFileInfo(folder).canonicalFilePath();
    const QString canonical = QFileInfo(file).canonicalFilePath();
    return !base.isEmpty() && !canonical.isEmpty() && canonical.startsWith(base + QLatin1Char('/'));
}

namespace {

// The parts of the path a name relative to the page names in the page's
// folder, as the page's view resolves it from the page's address; false when
// the name leaves the page's address or has a part the view refuses.
bool PageNameParts(const QString& value, const PagePlace& place, QStringList& parts)
{
    if (place.folder.isEmpty())
        return false;
    QUrl page;
    page.setScheme(QStringLiteral("zkpage"));
    page.setHost(QStringLiteral("page"));
    page.setPath(QLatin1Char('/') + (place.name.isEmpty() ? QStringLiteral("page.html") : place.name));
    const QUrl named = page.resolved(QUrl(value));
    if (named.scheme() != page.scheme() || named.host() != page.host())
        return false;
    parts = named.path(QUrl::FullyDecoded).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts)
        if (part == QLatin1String(".") || part == QLatin1String("..") || part.contains(QLatin1Char('\\'))
            || part.contains(QChar(0)))
            return false;
    return true;
}

}  // namespace

QString ResolveLocalPicture(const QString& address, const PagePlace& place, bool* served)
{
    if (served)
        *served = false;
    const QString value = address.trimmed();
    if (value.isEmpty() || value.startsWith(QLatin1Char('#')))
        return QString();
    const QString scheme = SchemeOf(value);
    struct stat st;
    if (scheme == QLatin1String("file")) {
        const QString path = QUrl(value).toLocalFile();
        return IsPlainFile(path, st) ? path : QString();
    }
    if (!scheme.isEmpty() || value.startsWith(QLatin1String("//")) || value.startsWith(QLatin1String("\\\\")))
        return QString();   // web, data, cid, a drive letter and every other address
    if (value.startsWith(QLatin1Char('/'))) {
        // A path names the file at that path, wherever it lies.
        if (IsPlainFile(value, st))
            return value;
        const QString decoded = QUrl(value).path(QUrl::FullyDecoded);
        if (decoded != value && IsPlainFile(decoded, st))
            return decoded;
    }
    // Else the name is the page's: taken as its view takes it, from the page's
    // address, and found in the page's folder.
    QStringList parts;
    if (!PageNameParts(value, place, parts))
        return QString();
    const QString file = FileInside(place.folder, parts);
    if (served && !file.isEmpty())
        *served = true;
    return file;
}

namespace {

// Why a local picture address the page names gives no picture to send.
QString UnfoundReason(const QString& address, const PagePlace& place)
{
    const QString value = address.trimmed();
    const QString scheme = SchemeOf(value);
    QStringList paths;
    if (scheme == QLatin1String("file")) {
        paths << QUrl(value).toLocalFile();
    } else if (scheme.isEmpty() && !value.startsWith(QLatin1String("//")) && !value.startsWith(QLatin1String("\\\\"))) {
        if (value.startsWith(QLatin1Char('/')))
            paths << value << QUrl(value).path(QUrl::FullyDecoded);
        QStringList parts;
        const QString base = QFileInfo(place.folder).canonicalFilePath();
        if (PageNameParts(value, place, parts) && !parts.isEmpty() && !base.isEmpty())
            paths << zk::FindCaseInsensitive(base + QLatin1Char('/') + parts.join(QLatin1Char('/')));
        // A name that climbs out of the folder ("../outside.jpg"): the file
        // it names from there.
        if (!base.isEmpty() && !value.startsWith(QLatin1Char('/')))
            paths << zk::FindCaseInsensitive(QDir::cleanPath(base + QLatin1Char('/') + QUrl(value).path(QUrl::FullyDecoded)));
    }
    for (const QString& path : paths) {
        struct stat st;
        if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        if (!S_ISREG(st.st_mode))
            return QStringLiteral("it is not a picture file");
        // A plain file the page names by a name of its folder that leads out of it.
        return QStringLiteral("it is outside the page's folder");
    }
    return QStringLiteral("it cannot be found");
}

// Visits each picture attribute of the page's tags whose address is a local
// one, with that address (its references decoded), the file it names ("" for
// none) and whether the page's own view hands that file out (`served`).
template <typename Visit>
void ForEachLocalPicture(const QString& html, const PagePlace& place, Visit&& visit)
{
    const bool webBase = HasWebBase(html);
    ScanTags(html, [&](const Tag& tag) {
        for (const Attribute& a : tag.attributes) {
            if (!IsPictureAttribute(tag, a))
                continue;
            const QString address = DecodeReferences(a.value(html));
            if (!IsLocalAddress(address, webBase))
                continue;
            bool served = false;
            const QString file = ResolveLocalPicture(address, place, &served);
            visit(a, address, file, served);
        }
    });
}

}  // namespace

QStringList PicturesToCopy(const QString& html, const PagePlace& place)
{
    QStringList files;
    QSet<QString> seen;
    ForEachLocalPicture(html, place, [&](const Attribute&, const QString&, const QString& file, bool served) {
        if (!file.isEmpty() && !served && !seen.contains(file)) {
            seen.insert(file);
            files << file;
        }
    });
    return files;
}

QString ShowCopies(const QString& html, const PagePlace& place, const QHash<QString, PictureCopy>& copies,
                   QHash<QString, PictureCopy>* shown)
{
    if (copies.isEmpty())
        return html;
    QList<Edit> edits;
    QHash<QString, QString> shownAs;   // file -> data address
    ForEachLocalPicture(html, place, [&](const Attribute& a, const QString& address, const QString& file, bool served) {
        const auto copy = copies.constFind(file);
        if (file.isEmpty() || served || copy == copies.cend() || copy->bytes.isEmpty())
            return;
        auto data = shownAs.find(file);
        if (data == shownAs.end())
            data = shownAs.insert(file, copy->dataAddress());
        edits << Edit{a.valueStart, a.valueEnd, ValueText(a, *data)};
        if (shown && !shown->contains(*data)) {
            PictureCopy named = *copy;
            named.address = address.trimmed();
            shown->insert(*data, named);
        }
    });
    return Applied(html, edits);
}

QString NameCopies(const QString& html, const QHash<QString, PictureCopy>& named)
{
    if (named.isEmpty() || !html.contains(QLatin1String("data:")))
        return html;
    QSet<qsizetype> lengths;
    for (auto it = named.cbegin(); it != named.cend(); ++it)
        lengths.insert(it.key().size());
    QList<Edit> edits;
    for (qsizetype at = html.indexOf(QLatin1String("data:")); at >= 0; at = html.indexOf(QLatin1String("data:"), at + 5)) {
        qsizetype end = at;
        while (end < html.size()) {
            const QChar c = html.at(end);
            if (c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('>') || c.isSpace())
                break;
            ++end;
        }
        if (!lengths.contains(end - at))
            continue;
        const auto address = named.constFind(html.mid(at, end - at));
        if (address == named.cend())
            continue;
        edits << Edit{at, end, address->address.toHtmlEscaped()};
        at = end - 5;
    }
    return Applied(html, edits);
}

InlinedPage InlineLocalPictures(const QString& html, const QString& pageFolder)
{
    return InlineLocalPictures(html, PagePlace{pageFolder, QString()});
}

InlinedPage InlineLocalPictures(const QString& html, const PagePlace& place, const QHash<QString, PictureCopy>& copies,
                                const QHash<QString, QString>& refused, const std::atomic<bool>* stop)
{
    InlinedPage page;
    const QString seed = QUuid::createUuid().toString(QUuid::Id128).left(16);
    QHash<QString, QString> idOf;   // a file (dev:inode) or a copy (its file) -> content id
    QSet<QString> noted;            // addresses already in page.left
    auto leftBehind = [&](const QString& address, const QString& reason) {
        if (!noted.contains(address)) {
            noted.insert(address);
            page.left << PictureLeftBehind{address, reason};
        }
    };
    auto newId = [&] { return QStringLiteral("picture%1.%2@zomelekalto").arg(page.pictures.size() + 1).arg(seed); };
    // The content id of the picture an address names; "" (noted in
    // page.left) when it stays behind.
    auto contentIdFor = [&](const QString& written, bool webBase) -> QString {
        const QString address = written.trimmed();
        if (const auto copy = copies.constFind(address); copy != copies.cend()) {
            // A copy the editor showed: its bytes travel.
            const QString key = QStringLiteral("copy:") + copy->file;
            if (const auto known = idOf.constFind(key); known != idOf.cend())
                return *known;
            const QString id = newId();
            zk::MailAttachment part;
            part.name = copy->partName();
            part.contentType = copy->type;
            part.contentId = id;
            part.data = copy->bytes;
            page.pictures << part;
            if (copy->outside)
                page.outside << copy->file;
            idOf.insert(key, id);
            return id;
        }
        if (!IsLocalAddress(address, webBase))
            return QStringLiteral("-");   // not a local address: stays as it is
        bool served = false;
        const QString path = ResolveLocalPicture(address, place, &served);
        if (path.isEmpty()) {
            leftBehind(address, UnfoundReason(address, place));
            return QString();
        }
        if (!served) {
            // A file the page's view does not hand out and the editor did not copy.
            leftBehind(address, refused.value(path, QStringLiteral("the editor does not show it")));
            return QString();
        }
        struct stat st;
        if (!IsPlainFile(path, st)) {
            leftBehind(address, QStringLiteral("it cannot be found"));
            return QString();
        }
        const QString key = QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
        if (const auto known = idOf.constFind(key); known != idOf.cend())
            return *known;
        // Only a picture goes: any other file a page names stays on this machine.
        QSize size;
        PictureIO::ClearFailure();
        if (!PictureClient::ReadHeader(path, size) || size.isEmpty()) {
            leftBehind(address, PictureRefusal());
            return QString();
        }
        const QString id = newId();
        zk::MailAttachment part = zk::FileAttachment(path, QString());
        part.contentId = id;
        page.pictures << part;
        idOf.insert(key, id);
        return id;
    };

    // The page is written anew from its parsed tree; each picture address is
    // asked here first.
    QString refusal;
    page.html = CleanMailHtml(html, [&](const QString& address, bool webBase) -> std::optional<QString> {
        const QString id = contentIdFor(address, webBase);
        if (id == QLatin1String("-"))
            return std::nullopt;
        return id.isEmpty() ? QString() : QStringLiteral("cid:") + id;
    }, &refusal, stop);
    if (!refusal.isEmpty()) {
        page = InlinedPage();
        page.refusal = refusal;
    }
    return page;
}

}  // namespace zk::mail
