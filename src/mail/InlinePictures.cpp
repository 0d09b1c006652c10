#include "mail/InlinePictures.h"

#include "imaging/PictureIO.h"

#include <QDir>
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

// The scheme of an address ("" for a path or a relative name).
QString SchemeOf(const QString& address)
{
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon < 1)
        return QString();
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = address.at(i);
        const bool ok = c.isLetter() || (i > 0 && (c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-')
                                                   || c == QLatin1Char('.')));
        if (!ok || c.unicode() > 0x7f)
            return QString();
    }
    return address.left(colon).toLower();
}

bool IsPlainFile(const QString& path, struct stat& st)
{
    return !path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Whether an address of the page names something on this machine (or a
// name relative to the page): an address a receiver cannot follow.
bool IsLocalAddress(const QString& address, bool webBase)
{
    const QString value = address.trimmed();
    if (value.isEmpty() || value.startsWith(QLatin1Char('#')))
        return false;
    const QString scheme = SchemeOf(value);
    if (scheme == QLatin1String("file"))
        return true;
    if (scheme.size() == 1 && value.size() > 2 && (value.at(2) == QLatin1Char('\\') || value.at(2) == QLatin1Char('/')))
        return true;   // a drive letter: "C:\\Pictures\\a.jpg"
    if (!scheme.isEmpty() || value.startsWith(QLatin1String("//")) || value.startsWith(QLatin1String("\\\\")))
        return false;  // web, mail, data, cid and other hosts' addresses
    return !webBase;
}

// The local file an address of the page names, when it names one that is
// there as a plain file; "" for any other address.
QString LocalFile(const QString& address, const QString& pageFolder, struct stat& st)
{
    const QString value = address.trimmed();
    if (value.isEmpty())
        return QString();
    const QString scheme = SchemeOf(value);
    QStringList candidates;
    if (scheme == QLatin1String("file")) {
        candidates << QUrl(value).toLocalFile();
    } else if (!scheme.isEmpty()) {
        return QString();   // web, data, cid and every other address stay
    } else if (value.startsWith(QLatin1Char('/'))) {
        if (value.startsWith(QLatin1String("//")))
            return QString();   // an address on another host
        candidates << value << QUrl(value).path(QUrl::FullyDecoded);
    } else if (!pageFolder.isEmpty()) {
        candidates << QDir(pageFolder).filePath(value)
                   << QUrl::fromLocalFile(QDir(pageFolder).absolutePath() + QLatin1Char('/')).resolved(QUrl(value)).toLocalFile();
    }
    for (const QString& path : std::as_const(candidates))
        if (IsPlainFile(path, st))
            return path;
    return QString();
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

// Whether a srcset value ("a.jpg 1x, b.jpg 2x") names a local address.
bool SrcSetIsLocal(const QString& value, bool webBase)
{
    for (const QString& candidate : value.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString address = candidate.trimmed().section(QLatin1Char(' '), 0, 0);
        if (IsLocalAddress(address, webBase))
            return true;
    }
    return false;
}

bool IsAddressAttribute(const QString& name)
{
    static const QStringList names = {
        QStringLiteral("href"),     QStringLiteral("src"),       QStringLiteral("background"),
        QStringLiteral("lowsrc"),   QStringLiteral("dynsrc"),    QStringLiteral("poster"),
        QStringLiteral("data"),     QStringLiteral("action"),    QStringLiteral("formaction"),
        QStringLiteral("longdesc"), QStringLiteral("cite"),      QStringLiteral("xlink:href"),
        QStringLiteral("usemap"),   QStringLiteral("codebase"),  QStringLiteral("archive"),
        QStringLiteral("manifest"), QStringLiteral("profile"),   QStringLiteral("icon")};
    return names.contains(name);
}

}  // namespace

InlinedPage InlineLocalPictures(const QString& html, const QString& pageFolder)
{
    InlinedPage page;
    const QString seed = QUuid::createUuid().toString(QUuid::Id128).left(16);
    QHash<QString, QString> idOfFile;   // dev:inode -> content id
    QSet<QString> noted;                // addresses already in page.left
    auto leftBehind = [&](const QString& address, const QString& reason) {
        if (!noted.contains(address)) {
            noted.insert(address);
            page.left << PictureLeftBehind{address, reason};
        }
    };
    // The content id of the local picture `address` names; "" (noted in
    // page.left) when it stays behind.
    auto contentIdFor = [&](const QString& written) -> QString {
        const QString address = DecodeReferences(written);
        struct stat st;
        const QString path = LocalFile(address, pageFolder, st);
        if (path.isEmpty()) {
            leftBehind(address.trimmed(), QStringLiteral("it cannot be found"));
            return QString();
        }
        const QString key = QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
        if (const auto known = idOfFile.constFind(key); known != idOfFile.cend())
            return *known;
        // Only a picture goes: any other file a page names stays on this machine.
        QSize size;
        PictureIO::ClearFailure();
        if (!PictureIO::ReadHeader(path, size) || size.isEmpty()) {
            leftBehind(address.trimmed(), PictureRefusal());
            return QString();
        }
        const QString id = QStringLiteral("picture%1.%2@zomelekalto").arg(page.pictures.size() + 1).arg(seed);
        zk::MailAttachment part = zk::FileAttachment(path, QString());
        part.contentId = id;
        page.pictures << part;
        idOfFile.insert(key, id);
        return id;
    };

    // Relative names of a page whose <base> is a web address are web addresses.
    static const QRegularExpression base(QStringLiteral(R"rx(<base\b[^>]*\bhref\s*=\s*["']?\s*(https?:|//))rx"),
                                         QRegularExpression::CaseInsensitiveOption);
    const bool webBase = base.match(html).hasMatch();

    // What is done to the tag being read: stretches of it replaced (a value by
    // a cid: address, an attribute by nothing), or the whole tag dropped.
    struct Edit {
        qsizetype from, to;
        QString text;
    };
    QList<Edit> edits;

    const qsizetype n = html.size();
    QString& out = page.html;
    qsizetype copied = 0;   // html[0, copied) is in out
    qsizetype i = 0;
    auto skipPast = [&](const QString& end) {
        const qsizetype at = html.indexOf(end, i, Qt::CaseInsensitive);
        i = at < 0 ? n : at + end.size();
    };
    while (i < n) {
        i = html.indexOf(QLatin1Char('<'), i);
        if (i < 0)
            break;
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            skipPast(QStringLiteral("-->"));
            continue;
        }
        qsizetype at = i + 1;
        if (at >= n || !html.at(at).isLetter()) {
            i = at;
            continue;
        }
        while (at < n && IsNameChar(html.at(at)))
            ++at;
        const QString tag = html.mid(i + 1, at - i - 1).toLower();
        edits.clear();
        bool dropTag = false;
        // The attributes up to the tag's end.
        while (at < n && html.at(at) != QLatin1Char('>')) {
            const qsizetype gap = at;   // where this attribute's leading blanks start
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
            const QString name = html.mid(nameStart, at - nameStart).toLower();
            qsizetype look = at;
            while (look < n && html.at(look).isSpace())
                ++look;
            if (look >= n || html.at(look) != QLatin1Char('='))
                continue;   // an attribute without a value
            at = look + 1;
            while (at < n && html.at(at).isSpace())
                ++at;
            if (at >= n)
                break;
            qsizetype valueStart = at, valueEnd = at, attributeEnd = at;
            const QChar quote = html.at(at);
            const bool quoted = quote == QLatin1Char('"') || quote == QLatin1Char('\'');
            if (quoted) {
                valueStart = at + 1;
                valueEnd = html.indexOf(quote, valueStart);
                if (valueEnd < 0)
                    valueEnd = n;
                attributeEnd = qMin(n, valueEnd + 1);
            } else {
                while (valueEnd < n && !html.at(valueEnd).isSpace() && html.at(valueEnd) != QLatin1Char('>'))
                    ++valueEnd;
                attributeEnd = valueEnd;
            }
            at = attributeEnd;
            const QString value = html.mid(valueStart, valueEnd - valueStart);
            const bool picture = (tag == QLatin1String("img") && name == QLatin1String("src"))
                                 || name == QLatin1String("background");
            if (picture) {
                if (!IsLocalAddress(DecodeReferences(value), webBase))
                    continue;
                const QString id = contentIdFor(value);
                if (!id.isEmpty())   // the value is replaced, in quotes of its own when it had none
                    edits << Edit{valueStart, valueEnd,
                                  quoted ? QStringLiteral("cid:") + id : QStringLiteral("\"cid:") + id + QLatin1Char('"')};
                else if (tag == QLatin1String("img"))
                    dropTag = true;
                else
                    edits << Edit{gap, attributeEnd, QString()};
            } else if (name == QLatin1String("srcset")) {
                if (SrcSetIsLocal(DecodeReferences(value), webBase))
                    edits << Edit{gap, attributeEnd, QString()};
            } else if (IsAddressAttribute(name) && IsLocalAddress(DecodeReferences(value), webBase)) {
                edits << Edit{gap, attributeEnd, QString()};
            }
        }
        const qsizetype tagEnd = at < n ? at + 1 : n;
        if (dropTag) {
            out += QStringView(html).sliced(copied, i - copied);
            copied = tagEnd;
        } else {
            for (const Edit& edit : std::as_const(edits)) {
                out += QStringView(html).sliced(copied, edit.from - copied);
                out += edit.text;
                copied = edit.to;
            }
        }
        i = at;
        if (tag == QLatin1String("script") || tag == QLatin1String("style"))
            skipPast(QStringLiteral("</") + tag);
    }
    if (copied == 0)
        out = html;   // nothing rewritten: the page itself, not a copy
    else
        out += QStringView(html).sliced(copied);
    return page;
}

}  // namespace zk::mail
