#include "core/HtmlText.h"

#include <QRegularExpression>
#include <QStringEncoder>
#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <cstring>

namespace zk {

QString HtmlEscape(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
    return out;
}

QString JsString(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\'': out += QLatin1String("\\'"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '<': out += QLatin1String("\\x3C"); break;
        case '>': out += QLatin1String("\\x3E"); break;
        case '&': out += QLatin1String("\\x26"); break;
        case 0x2028: out += QLatin1String("\\u2028"); break;
        case 0x2029: out += QLatin1String("\\u2029"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

namespace {

// The scheme of an address as a browser reads it (blanks and control
// characters dropped, lower case), or "" when it has none.
QString schemeOf(const QString& url)
{
    QString compact;
    for (const QChar c : url) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            continue;
        if (c == QLatin1Char(':'))
            return compact.toLower();
        if (c == QLatin1Char('/') || c == QLatin1Char('?') || c == QLatin1Char('#'))
            return QString();
        compact += c;
    }
    return QString();
}

bool isScriptAddress(const QString& value)
{
    QString decoded = value;
    // Entities a browser decodes inside attribute values before reading the scheme.
    static const QRegularExpression numeric(QStringLiteral("&#(x?)([0-9a-fA-F]+);?"));
    QString resolved;
    qsizetype pos = 0;
    auto it = numeric.globalMatch(decoded);
    while (it.hasNext()) {
        const auto m = it.next();
        resolved += decoded.mid(pos, m.capturedStart() - pos);
        bool ok = false;
        const uint code = m.captured(1).isEmpty() ? m.captured(2).toUInt(&ok, 10) : m.captured(2).toUInt(&ok, 16);
        if (ok && code < 0x110000)
            resolved += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        pos = m.capturedEnd();
    }
    resolved += decoded.mid(pos);
    resolved.replace(QLatin1String("&colon;"), QLatin1String(":"), Qt::CaseInsensitive);
    resolved.replace(QLatin1String("&tab;"), QLatin1String("\t"), Qt::CaseInsensitive);
    resolved.replace(QLatin1String("&newline;"), QLatin1String("\n"), Qt::CaseInsensitive);
    const QString scheme = schemeOf(resolved);
    if (scheme == QLatin1String("javascript") || scheme == QLatin1String("vbscript") ||
        scheme == QLatin1String("data") || scheme == QLatin1String("livescript"))
        return true;
    // style="background:url(javascript:...)" or expression(...)
    const QString lower = resolved.toLower();
    QString squeezed;
    for (const QChar c : lower)
        if (c.unicode() > 0x20)
            squeezed += c;
    return squeezed.contains(QLatin1String("javascript:")) || squeezed.contains(QLatin1String("vbscript:")) ||
           squeezed.contains(QLatin1String("expression("));
}

}  // namespace

QString SafeUrl(const QString& url)
{
    const QString scheme = schemeOf(url);
    if (scheme.isEmpty() || scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
        scheme == QLatin1String("mailto"))
        return url;
    return QString();
}

namespace {

// A host name a link may lead to: labels of letters, digits and hyphens
// (any script), dot separated, with a dot between two labels or the name
// "localhost"; an optional ":port" of digits after it.
bool IsPlausibleHost(QStringView hostAndPort)
{
    QStringView host = hostAndPort;
    if (const qsizetype colon = host.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        const QStringView port = host.sliced(colon + 1);
        if (port.isEmpty() || port.size() > 5)
            return false;
        for (const QChar c : port)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        host = host.first(colon);
    }
    if (host.endsWith(QLatin1Char('.')))
        host.chop(1);   // the root: "example.com." is example.com
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    if (host.isEmpty() || !host.contains(QLatin1Char('.')))
        return false;
    const QList<QStringView> labels = host.split(QLatin1Char('.'));
    bool numeric = true;
    for (const QStringView label : labels) {
        if (label.isEmpty() || label.startsWith(QLatin1Char('-')) || label.endsWith(QLatin1Char('-')))
            return false;
        for (const QChar c : label) {
            if (!c.isLetterOrNumber() && c != QLatin1Char('-'))
                return false;
            numeric = numeric && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }
    }
    if (numeric) {   // an IPv4 address
        if (labels.size() != 4)
            return false;
        for (const QStringView label : labels)
            if (label.size() > 3 || label.toInt() > 255)
                return false;
        return true;
    }
    // A top-level name has two characters at least and is no number.
    const QStringView top = labels.last();
    return top.size() >= 2 && std::any_of(top.begin(), top.end(), [](QChar c) { return c.isLetter(); });
}

// "user@host" with a plausible host and a local part without the
// characters that end an address.
bool IsPlausibleMailAddress(QStringView address)
{
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    if (at <= 0)
        return false;
    for (const QChar c : address.first(at))
        if (QStringView(u"@<>()[]\\,;:\"/").contains(c))
            return false;
    const QStringView domain = address.sliced(at + 1);
    return !domain.contains(QLatin1Char(':')) && IsPlausibleHost(domain);
}

// The host (with user and port) of what follows "//" in a web address.
QStringView AuthorityOf(QStringView rest)
{
    qsizetype end = 0;
    while (end < rest.size() && !QStringView(u"/?#").contains(rest.at(end)))
        ++end;
    QStringView authority = rest.first(end);
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0)
        authority = authority.sliced(at + 1);
    return authority;
}

}  // namespace

QString WebAddressUrl(const QString& web)
{
    const QString address = web.trimmed();
    if (address.isEmpty())
        return QString();
    // Blanks and control characters anywhere: no address a browser follows as typed.
    for (const QChar c : address)
        if (c.isSpace() || c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return QString();
    if (address.startsWith(QLatin1String("//")))
        return IsPlausibleHost(AuthorityOf(QStringView(address).sliced(2))) ? QStringLiteral("http:") + address
                                                                              : QString();
    // The scheme as written: a letter, then letters, digits, "+", "-" or ".".
    QString scheme;
    qsizetype colon = address.indexOf(QLatin1Char(':'));
    for (qsizetype i = 0; i < colon; ++i)
        if (QStringView(u"/?#").contains(address.at(i)))
            colon = -1;   // a colon in the path: "example.com/a:b"
    if (colon > 0) {
        bool isScheme = true;
        for (qsizetype i = 0; i < colon && isScheme; ++i) {
            const QChar c = address.at(i);
            isScheme = c.unicode() < 0x80
                       && (c.isLetter() || (i > 0 && (c.isDigit() || QStringView(u"+-.").contains(c))));
        }
        if (isScheme)
            scheme = address.first(colon).toLower();
        // A host name with a port is no scheme: "www.example.com:8080", "localhost:8080/shop".
        qsizetype end = colon + 1;
        while (end < address.size() && address.at(end).isDigit())
            ++end;
        const bool port = end > colon + 1 && (end == address.size() || QStringView(u"/?#").contains(address.at(end)));
        if (port || scheme.contains(QLatin1Char('.')))
            scheme.clear();
        else if (!isScheme)
            return QString();   // "ht\x04tp:", "n/a:b" and the like: no address
    }
    if (scheme == QLatin1String("mailto")) {
        QStringView to = QStringView(address).sliced(colon + 1);
        if (const qsizetype query = to.indexOf(QLatin1Char('?')); query >= 0)
            to = to.first(query);
        const QString decoded = QUrl::fromPercentEncoding(to.toUtf8());
        return IsPlausibleMailAddress(decoded) ? address : QString();
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("ftp")) {
        const QStringView rest = QStringView(address).sliced(colon + 1);
        return rest.startsWith(QLatin1String("//")) && IsPlausibleHost(AuthorityOf(rest.sliced(2))) ? address
                                                                                                   : QString();
    }
    if (!scheme.isEmpty())
        return QString();   // javascript:, data:, file: and every other scheme
    const bool mailAddress = address.contains(QLatin1Char('@')) && !address.contains(QLatin1Char('/'));
    if (mailAddress)
        return IsPlausibleMailAddress(address) ? QStringLiteral("mailto:") + address : QString();
    return IsPlausibleHost(AuthorityOf(address)) ? QStringLiteral("http://") + address : QString();
}

QString SanitizeHtml(const QString& html)
{
    static const QStringList dropWithContent = {QStringLiteral("script")};
    static const QStringList dropTag = {QStringLiteral("script"), QStringLiteral("iframe"),
                                        QStringLiteral("object"), QStringLiteral("embed"),
                                        QStringLiteral("base"),   QStringLiteral("frame"),
                                        QStringLiteral("frameset"), QStringLiteral("applet"),
                                        QStringLiteral("meta")};
    static const QStringList urlAttributes = {QStringLiteral("href"), QStringLiteral("src"),
                                              QStringLiteral("action"), QStringLiteral("formaction"),
                                              QStringLiteral("background"), QStringLiteral("xlink:href"),
                                              QStringLiteral("style"), QStringLiteral("lowsrc"),
                                              QStringLiteral("dynsrc"), QStringLiteral("srcset"),
                                              QStringLiteral("poster"), QStringLiteral("data")};
    static const QRegularExpression attr(
        QStringLiteral(R"rx(([^\s"'>/=]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))?)rx"));

    QString out;
    out.reserve(html.size());
    const qsizetype n = html.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = html.at(i);
        if (c != QLatin1Char('<')) {
            out += c;
            ++i;
            continue;
        }
        // Comments are dropped whole (conditional comments can carry markup).
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            i = end < 0 ? n : end + 3;
            continue;
        }
        // Find the end of the tag, skipping quoted attribute values.
        qsizetype j = i + 1;
        QChar quote;
        while (j < n) {
            const QChar d = html.at(j);
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == QLatin1Char('"') || d == QLatin1Char('\'')) {
                quote = d;
            } else if (d == QLatin1Char('>')) {
                break;
            }
            ++j;
        }
        const QString inner = html.mid(i + 1, j - i - 1);   // without < and >
        i = j < n ? j + 1 : n;
        static const QRegularExpression nameRx(QStringLiteral(R"(^\s*(/?)\s*([A-Za-z][A-Za-z0-9:-]*))"));
        const auto nm = nameRx.match(inner);
        if (!nm.hasMatch()) {
            // Not a tag ("a < b", "<3"): keep it as text.
            out += HtmlEscape(QStringLiteral("<") + inner + (j < n ? QStringLiteral(">") : QString()));
            continue;
        }
        const bool closing = !nm.captured(1).isEmpty();
        const QString name = nm.captured(2).toLower();
        if (dropTag.contains(name)) {
            if (!closing && dropWithContent.contains(name)) {
                const qsizetype end = html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
                if (end < 0) {
                    i = n;
                } else {
                    const qsizetype close = html.indexOf(QLatin1Char('>'), end);
                    i = close < 0 ? n : close + 1;
                }
            }
            continue;
        }
        if (closing) {
            out += QStringLiteral("</") + name + QLatin1Char('>');
            continue;
        }
        QString rebuilt = QStringLiteral("<") + nm.captured(2);
        const QString rest = inner.mid(nm.capturedEnd());
        auto it = attr.globalMatch(rest);
        while (it.hasNext()) {
            const auto m = it.next();
            const QString attrName = m.captured(1);
            const QString lowerName = attrName.toLower();
            if (lowerName.startsWith(QLatin1String("on")))
                continue;
            const bool hasValue = m.capturedLength(2) > 0 || m.capturedLength(3) > 0 ||
                                  m.capturedLength(4) > 0 || m.captured(0).contains(QLatin1Char('='));
            QString value = !m.captured(2).isNull() ? m.captured(2)
                          : !m.captured(3).isNull() ? m.captured(3)
                                                    : m.captured(4);
            if (urlAttributes.contains(lowerName) && isScriptAddress(value))
                continue;
            rebuilt += QLatin1Char(' ') + attrName;
            if (hasValue) {
                value.replace(QLatin1Char('"'), QLatin1String("&quot;"));
                rebuilt += QStringLiteral("=\"") + value + QLatin1Char('"');
            }
        }
        if (rest.trimmed().endsWith(QLatin1Char('/')))
            rebuilt += QLatin1String(" /");
        rebuilt += QLatin1Char('>');
        out += rebuilt;
    }
    return out;
}

namespace {
const QString& Utf8Meta()
{
    static const QString meta = QStringLiteral("<meta charset=\"utf-8\">");
    return meta;
}

// The tag scanning below matches as the page's markup rules read: names
// without regard to case (a "charset" may spell its s as the long s, U+017F,
// which folds to it), a name ends where no letter, digit or "_" follows, and
// a tag runs to the next ">". Plain loops: a page is scanned once, from its
// start, and only as far as its head.

bool IsAsciiWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

// Whether `name` (lower-case ASCII) starts at `at` of `text`, case ignored.
bool NameAt(QStringView text, qsizetype at, QLatin1StringView name)
{
    if (at < 0 || text.size() - at < name.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t u = text[at + i].unicode();
        const char16_t want = char16_t(name[i].unicode());
        const char16_t lower = (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
        if (lower != want && !(want == 's' && u == 0x017F))
            return false;
    }
    return true;
}

// The first tag `<name ...>` of `page` whose name is followed by no word
// character: its start and end (after its ">"), or start -1.
struct TagSpan {
    qsizetype start = -1, end = -1;
};
TagSpan FirstTag(QStringView page, QLatin1StringView name)
{
    for (qsizetype at = page.indexOf(QLatin1Char('<')); at >= 0; at = page.indexOf(QLatin1Char('<'), at + 1)) {
        if (!NameAt(page, at + 1, name))
            continue;
        const qsizetype after = at + 1 + name.size();
        if (after < page.size() && IsAsciiWordChar(page[after]))
            continue;
        const qsizetype close = page.indexOf(QLatin1Char('>'), after);
        if (close < 0)
            return {};   // no later tag can end either
        return {at, close + 1};
    }
    return {};
}

// Whether the text holds "<meta" followed, before the next ">", by "charset".
bool DeclaresCharset(QStringView text)
{
    for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0; at = text.indexOf(QLatin1Char('<'), at + 1)) {
        if (!NameAt(text, at + 1, QLatin1StringView("meta")))
            continue;
        for (qsizetype i = at + 5; i < text.size() && text[i] != QLatin1Char('>'); ++i)
            if (NameAt(text, i, QLatin1StringView("charset")))
                return true;
    }
    return false;
}

// Where the UTF-8 declaration goes into `page`; -1 when the page declares a
// character set already.
qsizetype Utf8DeclarationAt(const QString& page)
{
    // A blank page has nothing to declare.
    if (QStringView(page).trimmed().isEmpty() || DeclaresCharset(QStringView(page).left(1024)))
        return -1;
    const TagSpan html = FirstTag(page, QLatin1StringView("html"));
    const TagSpan head = FirstTag(page, QLatin1StringView("head"));
    qsizetype afterHtml = html.end;
    if (afterHtml < 0) {
        // Else after a leading doctype (blanks before it allowed).
        afterHtml = 0;
        qsizetype at = 0;
        while (at < page.size() && (page[at] == QLatin1Char(' ') || (page[at] >= QLatin1Char('\t') && page[at] <= QLatin1Char('\r'))))
            ++at;
        if (at < page.size() && page[at] == QLatin1Char('<') && page.size() > at + 1 && page[at + 1] == QLatin1Char('!')
            && NameAt(page, at + 2, QLatin1StringView("doctype"))) {
            const qsizetype close = page.indexOf(QLatin1Char('>'), at + 9);
            if (close >= 0)
                afterHtml = close + 1;
        }
    }
    if (head.start >= 0 && head.start >= afterHtml
        && QStringView(page).mid(afterHtml, head.start - afterHtml).trimmed().isEmpty())
        return head.end;
    // Markup before the head (or no head at all): the declaration opens the head.
    return afterHtml;
}
}  // namespace

QString DeclareUtf8(const QString& page)
{
    const qsizetype at = Utf8DeclarationAt(page);
    if (at < 0)
        return page;
    QString out = page;
    out.insert(at, Utf8Meta());
    return out;
}

QByteArray DeclareUtf8Bytes(const QString& page)
{
    const qsizetype at = Utf8DeclarationAt(page);
    if (at < 0)
        return page.toUtf8();
    // Encoded in two parts around the declaration: the page is not copied.
    QByteArray out = QStringView(page).left(at).toUtf8();
    out.reserve(page.size() + 64);
    out += Utf8Meta().toLatin1();
    out += QStringView(page).mid(at).toUtf8();
    return out;
}

void DeclareUtf8Into(const QString& page, QByteArray& out)
{
    const qsizetype at = Utf8DeclarationAt(page);
    const QString& meta = Utf8Meta();
    QStringEncoder encoder(QStringEncoder::Utf8);
    out.resize(encoder.requiredSpace(page.size()) + (at < 0 ? 0 : meta.size()));
    char* end = out.data();
    // The encoder writes a lone surrogate otherwise than toUtf8() does (and
    // keeps one at the end of a part back): such a page takes the slow way.
    auto encode = [&](QStringView part) {
        if (part.isEmpty())
            return true;
        end = encoder.appendToBuffer(end, part);
        return !encoder.hasError() && !part.back().isSurrogate();
    };
    bool ok;
    if (at < 0) {
        ok = encode(page);
    } else {
        ok = encode(QStringView(page).left(at));
        for (QChar c : meta)
            *end++ = char(c.unicode());
        ok = ok && encode(QStringView(page).mid(at));
    }
    if (!ok) {
        out = DeclareUtf8Bytes(page);
        return;
    }
    out.truncate(end - out.constData());
}

void DeclareUtf8Pieces(std::initializer_list<PagePiece> pieces, QByteArray& out)
{
    // The place of the declaration is decided by the first piece when it
    // holds both the html and the head tag; the first 1024 characters of the
    // page are looked at for a declaration of its own.
    const QStringView head = pieces.size() > 0 ? pieces.begin()->text : QStringView();
    qsizetype at = -2;   // -2: not decided by the first piece
    QString start;
    for (const PagePiece& p : pieces) {
        if (start.size() >= 1024)
            break;
        start += p.text.left(1024 - start.size());
    }
    const TagSpan html = FirstTag(head, QLatin1StringView("html"));
    const TagSpan headTag = FirstTag(head, QLatin1StringView("head"));
    if (!head.trimmed().isEmpty()) {
        if (DeclaresCharset(start))
            at = -1;
        else if (html.start >= 0 && headTag.start >= 0)
            at = headTag.start >= html.end && head.mid(html.end, headTag.start - html.end).trimmed().isEmpty()
                     ? headTag.end
                     : html.end;
    }
    // A surrogate at the edge of a piece is encoded with its neighbour only
    // in the whole page.
    bool plain = at != -2;
    for (const PagePiece& p : pieces)
        if (!p.text.isEmpty() && (p.text.front().isSurrogate() || p.text.back().isSurrogate()))
            plain = false;
    qsizetype room = 64;
    for (const PagePiece& p : pieces)
        room += p.encoded ? p.utf8.size() : p.text.size() * 3;
    out.resize(room);
    char* end = out.data();
    QStringEncoder encoder(QStringEncoder::Utf8);
    auto encode = [&](QStringView part) {
        if (!part.isEmpty())
            end = encoder.appendToBuffer(end, part);
        return !encoder.hasError();
    };
    bool first = true;
    for (const PagePiece& p : pieces) {
        if (!plain)
            break;
        if (first && at >= 0) {
            plain = encode(p.text.left(at));
            for (QChar c : Utf8Meta())
                *end++ = char(c.unicode());
            plain = plain && encode(p.text.mid(at));
        } else if (p.encoded) {
            memcpy(end, p.utf8.data(), size_t(p.utf8.size()));
            end += p.utf8.size();
        } else {
            plain = encode(p.text);
        }
        first = false;
    }
    if (plain) {
        out.truncate(end - out.constData());
        return;
    }
    QString page;
    for (const PagePiece& p : pieces)
        page += p.text;
    DeclareUtf8Into(page, out);
}

QString JsAsciiOnly(const QString& script)
{
    // Runs of ASCII are copied whole; a script that is all ASCII is handed back as it is.
    const QStringView view(script);
    QString out;
    qsizetype plain = 0;   // start of the ASCII not yet copied
    for (qsizetype i = 0; i < view.size(); ++i) {
        const char16_t u = view[i].unicode();
        if (u < 0x80)
            continue;
        if (out.isNull())
            out.reserve(script.size() + 64);
        out.append(view.sliced(plain, i - plain));
        out += QStringLiteral("\\u") + QStringLiteral("%1").arg(u, 4, 16, QLatin1Char('0'));
        plain = i + 1;
    }
    if (plain == 0)
        return script;
    out.append(view.sliced(plain));
    return out;
}

}  // namespace zk
