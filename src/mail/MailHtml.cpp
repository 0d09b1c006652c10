/*
 * Makes the page that may travel from any HTML page: gumbo parses it into a tree kept in a
 * ParseArena, and PageWriter writes that tree out anew, letting through listed elements and
 * attributes and the addresses TravellingAddress accepts. Style sheets and style attributes become
 * CssReader tokens, which CleanRules and CleanDeclarations judge and CssText writes back.
 * CleanMailHtml runs all this twice, the second time on its own result. One Budget covers both
 * runs; whatever ends it refuses the page as a whole. The page's base is looked for before
 * anything is written, because a web base decides whether relative names are local.
 */
#include "mail/MailHtml.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <QRegularExpression>

#include <gumbo.h>

#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace zk::mail {

// The lower-case scheme before the first colon, or an empty string when what stands there cannot
// be one: it must start with a letter and go on with letters, digits, plus, minus or dots. A drive
// letter comes out as a scheme of one letter ("C:\a.jpg" gives "c"), which IsLocalAddress relies
// on. Nothing is trimmed, so a leading blank means no scheme.
QString SchemeOf(const QString& address)
{
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon < 1)
        return QString();
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = address.at(i);
        // isLetter and isDigit also accept characters of other scripts, so these are refused
        // first.
        if (c.unicode() > 0x7f)
            return QString();
        const bool ok = c.isLetter() || (i > 0 && (c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-')
                                                   || c == QLatin1Char('.')));
        if (!ok)
            return QString();
    }
    return address.left(colon).toLower();
}

// With webBase set, "pics/a.jpg" and "/pics/a.jpg" belong to the web, while file: addresses and
// drive letter paths stay local. An empty address and a place within the page ("#top") are not
// local.
bool IsLocalAddress(const QString& address, bool webBase)
{
    const QString value = address.trimmed();
    if (value.isEmpty() || value.startsWith(QLatin1Char('#')))
        return false;
    const QString scheme = SchemeOf(value);
    if (scheme == QLatin1String("file"))
        return true;
    // In "C:\a.jpg" the colon is at 1, so index 2 must hold the slash. "c:a.jpg" has none there
    // and falls to the next test as an address with some scheme.
    if (scheme.size() == 1 && value.size() > 2 && (value.at(2) == QLatin1Char('\\') || value.at(2) == QLatin1Char('/')))
        return true;   // a drive letter: "C:\\Pictures\\a.jpg"
    // Two leading backslashes are answered as not local too, so a caller that lets non-local
    // addresses pass has to ask IsShareAddress first.
    if (!scheme.isEmpty() || value.startsWith(QLatin1String("//")) || value.startsWith(QLatin1String("\\\\")))
        return false;  // web, mail, data, cid and other hosts' addresses
    return !webBase;
}

// True for two leading slashes of which at least one is a backslash, as in "\\host\share" or
// "/\host". Two forward slashes are a web address without its scheme and give false.
bool IsShareAddress(const QString& address)
{
    // Judged without any blank or control in it ("\ \host" too).
    QString value = address;
    value.removeIf([](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7f || c.isSpace(); });
    auto slash = [](QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('\\'); };
    return value.size() >= 2 && slash(value.at(0)) && slash(value.at(1))
           && (value.at(0) == QLatin1Char('\\') || value.at(1) == QLatin1Char('\\'));
}

namespace {

// ---- Addresses --------------------------------------------------------------

// An address as a browser reads it: without control characters (tabs and line
// breaks are taken out anywhere in it) and without blanks around it. What is
// judged is what is written.
QString NormalAddress(const QString& value)
{
    QString out = value;
    // A scheme split by a tab or a line break would otherwise reach SchemeOf as no scheme at all,
    // and the address would be judged as a relative name.
    out.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    return out.trimmed();
}

// Whether a data address declares one of the listed picture types. The type has to end in a
// semicolon or comma, so "data:image/png;base64,..." passes, while "data:image/pngx," and
// "data:image/svg+xml," do not. Only the declared type is looked at, not the data.
bool IsPictureData(const QString& address)
{
    static const char* const types[] = {"png", "jpeg", "jpg", "gif", "webp", "bmp"};
    if (!address.startsWith(QLatin1String("data:image/"), Qt::CaseInsensitive))
        return false;
    // 11 is the length of "data:image/"; the rest starts with the type's name.
    const QStringView rest = QStringView(address).sliced(11);
    for (const char* type : types) {
        const QLatin1String name(type);
        if (rest.startsWith(name, Qt::CaseInsensitive) && rest.size() > name.size()
            && (rest.at(name.size()) == QLatin1Char(';') || rest.at(name.size()) == QLatin1Char(',')))
            return true;
    }
    return false;
}

// Where an address stands in the page, which decides the schemes it may have: a link's href, a
// picture's src or background, the cite of a quotation or change, or the href of the page's base.
enum class Use { Link, Picture, Cite, Base };

// The address as it may travel, or nullopt when it may not.
std::optional<QString> TravellingAddress(const QString& value, Use use, bool webBase)
{
    const QString address = NormalAddress(value);
    if (address.isEmpty())
        return std::nullopt;
    const QString scheme = SchemeOf(address);
    if (scheme.isEmpty()) {
        // Asked before IsLocalAddress, which does not count a share as local and would let it
        // through below.
        if (IsShareAddress(address))
            return std::nullopt;
        // Without a scheme a base is of use only when it names a host; a relative base would lead
        // nowhere for a receiver.
        if (use == Use::Base)
            return address.startsWith(QLatin1String("//")) ? std::optional<QString>(address) : std::nullopt;
        // "#top" leads to a place in the mail itself, so a link keeps it, but it names no picture.
        if (address.startsWith(QLatin1Char('#')))
            return use == Use::Picture ? std::nullopt : std::optional<QString>(address);
        // What is left is a relative name or path, or an address beginning with a host. The first
        // two travel only when the page has a web base that completes them.
        return IsLocalAddress(address, webBase) ? std::nullopt : std::optional<QString>(address);
    }
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return address;
    // These schemes open something when clicked, so they are accepted for links alone.
    if (scheme == QLatin1String("mailto") || scheme == QLatin1String("tel") || scheme == QLatin1String("sms")
        || scheme == QLatin1String("ftp"))
        return use == Use::Link ? std::optional<QString>(address) : std::nullopt;
    // Addresses of the mail's own parts. The pictures hook may give such names, and the second
    // writing of the page must let them stand.
    if (scheme == QLatin1String("cid"))
        return use == Use::Link || use == Use::Picture ? std::optional<QString>(address) : std::nullopt;
    if (scheme == QLatin1String("data"))
        return use == Use::Picture && IsPictureData(address) ? std::optional<QString>(address) : std::nullopt;
    // Every scheme not named above is refused, file: and drive letters among them.
    return std::nullopt;
}

// ---- Style sheets --------------------------------------------------------------

struct CssToken {
    // A Function token includes its opening bracket, while its closing one follows as a Delim; a
    // Url token holds the whole of url(...), both brackets included. Code that matches brackets
    // depends on this.
    enum Kind { Space, Word, Function, Url, String, AtKeyword, Delim } kind;
    QString text;   // decoded: the word, the function's or at-keyword's name, the address, the string, the character
    bool bad = false;   // an address with more than its address in its brackets
};

// Wider than a CSS name on purpose of later steps: "12.5%", "#fff", ".note" and "!important" each
// come out as one Word. Colons, commas, slashes and brackets are not among them and become Delim
// tokens.
bool IsCssWordChar(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'
           || c == '.' || c == '%' || c == '#' || c == '!' || c >= 0x80;
}

bool IsCssSpace(char32_t c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

bool IsHex(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Splits style text into tokens with their escapes already decoded, so that later checks compare
// what a browser would understand and not how it was spelled. The text is held as whole code
// points, and m_at is the next one to read.
class CssReader {
public:
    explicit CssReader(const QString& text) : m_text(text.toStdU32String())
    {
        // at() answers 0 past the end, so a real 0 in the text would look like the end. Lone
        // surrogates are no characters and cannot be written back as such.
        for (char32_t& c : m_text)
            if (c == 0 || (c >= 0xD800 && c <= 0xDFFF))
                c = 0xFFFD;
    }

    // Reads from m_at to the end and does not go back, so a reader gives its tokens once; a second
    // call would return an empty list. Each turn of the loop moves m_at on by at least one
    // character.
    QList<CssToken> tokens()
    {
        QList<CssToken> out;
        // Runs of blanks and comments fold into one Space token, so the tokens never hold two in a
        // row here.
        auto space = [&] {
            if (out.isEmpty() || out.back().kind != CssToken::Space)
                out.append({CssToken::Space, QString()});
        };
        while (m_at < size()) {
            const char32_t c = at(m_at);
            if (c == '/' && at(m_at + 1) == '*') {
                // A comment that is not closed takes the rest of the text with it.
                const qsizetype end = find(U"*/", m_at + 2);
                m_at = end < 0 ? size() : end + 2;
                space();
            } else if (IsCssSpace(c)) {
                ++m_at;
                space();
            } else if (c == '"' || c == '\'') {
                ++m_at;
                out.append({CssToken::String, readString(c)});
            } else if (c == '@') {
                ++m_at;
                // An at sign with no word behind it leaves no token.
                if (startsWord(m_at))
                    out.append({CssToken::AtKeyword, readWord()});
            } else if (startsWord(m_at)) {
                const QString word = readWord();
                // The bracket must follow at once: with a blank or a comment between them, the
                // word stays a Word and the bracket becomes a Delim.
                if (at(m_at) != '(') {
                    out.append({CssToken::Word, word});
                } else if (word.compare(QLatin1String("url"), Qt::CaseInsensitive) == 0) {
                    // The word was compared after decoding, so "u\72l(" is taken as an address
                    // like "url(".
                    ++m_at;
                    out.append(readUrl());
                } else {
                    ++m_at;
                    out.append({CssToken::Function, word});
                }
            } else if (c == '\\') {
                ++m_at;   // a backslash that escapes nothing
            } else {
                ++m_at;
                out.append({CssToken::Delim, QString::fromUcs4(&c, 1)});
            }
        }
        return out;
    }

private:
    qsizetype size() const { return m_text.size(); }
    char32_t at(qsizetype i) const { return i < size() ? m_text.at(i) : 0; }
    qsizetype find(const char32_t* what, qsizetype from) const
    {
        for (qsizetype i = from; i + 1 < size(); ++i)
            if (m_text.at(i) == what[0] && m_text.at(i + 1) == what[1])
                return i;
        return -1;
    }
    // A backslash before a line end, or as the last character, does not start an escape.
    bool validEscape(qsizetype i) const { return at(i) == '\\' && i + 1 < size() && at(i + 1) != '\n' && at(i + 1) != '\r' && at(i + 1) != '\f'; }
    bool startsWord(qsizetype i) const { return (i < size() && IsCssWordChar(at(i))) || validEscape(i); }

    // Past a backslash: the character it stands for.
    char32_t readEscape()
    {
        if (m_at >= size())
            return 0xFFFD;
        // Any character that is no hex digit stands for itself.
        if (!IsHex(at(m_at)))
            return at(m_at++);
        char32_t code = 0;
        // At most six digits, so the code stays below 0x1000000 and cannot overflow. Setting bit
        // 0x20 makes a letter lower case: "F" becomes "f" and counts 15.
        for (int n = 0; n < 6 && m_at < size() && IsHex(at(m_at)); ++n, ++m_at) {
            const char32_t d = at(m_at);
            code = code * 16 + (d <= '9' ? d - '0' : (d | 0x20) - 'a' + 10);
        }
        // One blank after the digits belongs to the escape, a CR LF pair counting as one: "\41 B"
        // reads as "AB".
        if (at(m_at) == '\r' && at(m_at + 1) == '\n')
            m_at += 2;
        else if (m_at < size() && IsCssSpace(at(m_at)))
            ++m_at;
        // Zero, surrogates and codes above the last character become the replacement character.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return 0xFFFD;
        return code;
    }

    // Escapes are decoded into the word, so it can hold characters that IsCssWordChar refuses;
    // CssEscaped has to put them back as escapes when the word is written.
    QString readWord()
    {
        std::u32string word;
        while (m_at < size()) {
            if (validEscape(m_at)) {
                ++m_at;
                word += readEscape();
            } else if (IsCssWordChar(at(m_at))) {
                word += at(m_at++);
            } else {
                break;
            }
        }
        return QString::fromUcs4(word.data(), qsizetype(word.size()));
    }

    // Starts after the opening quote and takes the closing one. A line end that breaks the string
    // is left unread, and an unclosed string ends with the text.
    QString readString(char32_t quote)
    {
        std::u32string text;
        while (m_at < size()) {
            const char32_t c = at(m_at);
            if (c == quote) {
                ++m_at;
                break;
            }
            if (c == '\n' || c == '\r' || c == '\f')
                break;   // a string broken by a line end ends there
            ++m_at;
            if (c != '\\') {
                text += c;
            } else if (at(m_at) == '\r' && at(m_at + 1) == '\n') {
                m_at += 2;   // a line continued
            } else if (at(m_at) == '\n' || at(m_at) == '\r' || at(m_at) == '\f') {
                ++m_at;
            } else if (m_at < size()) {
                text += readEscape();
            }
        }
        return QString::fromUcs4(text.data(), qsizetype(text.size()));
    }

    // Past "url(": the address up to its ")".
    CssToken readUrl()
    {
        // Blanks around the address are skipped. Quoted, it runs to its quote; bare, to the first
        // blank or closing bracket.
        CssToken token{CssToken::Url, QString()};
        while (m_at < size() && IsCssSpace(at(m_at)))
            ++m_at;
        if (at(m_at) == '"' || at(m_at) == '\'') {
            const char32_t quote = at(m_at++);
            token.text = readString(quote);
        } else {
            std::u32string text;
            while (m_at < size() && at(m_at) != ')' && !IsCssSpace(at(m_at))) {
                if (at(m_at) == '\\') {
                    ++m_at;
                    text += readEscape();
                } else {
                    text += at(m_at++);
                }
            }
            token.text = QString::fromUcs4(text.data(), qsizetype(text.size()));
        }
        while (m_at < size() && IsCssSpace(at(m_at)))
            ++m_at;
        // Something else follows the address, as in url("a.png" b). CleanValue drops the whole
        // declaration for it. An address whose bracket is missing because the text ended is not
        // marked.
        if (m_at < size() && at(m_at) != ')')
            token.bad = true;
        while (m_at < size() && at(m_at) != ')')
            ++m_at;
        // Past the bracket. At the end of the text this leaves m_at one beyond the size, which
        // at() and the loops' bounds allow for.
        ++m_at;
        return token;
    }

    std::u32string m_text;
    qsizetype m_at = 0;
};

// Writes decoded text so that it reads back as the same characters. For a word everything but word
// characters is escaped; for a string or an address, control characters, double quotes,
// backslashes and angle brackets.
QString CssEscaped(const QString& text, bool word)
{
    QString out;
    out.reserve(text.size());
    const std::u32string chars = text.toStdU32String();
    for (const char32_t c : chars) {
        // Each escape is the code in hex and a blank, which ends it: a double quote becomes "\22 "
        // and cannot run into a digit that follows. The escaped "<" keeps an end tag from forming
        // inside a style element.
        const bool plain = word ? IsCssWordChar(c) && c != 0xFFFD
                                : c >= 0x20 && c != 0x7f && c != '"' && c != '\\' && c != '<' && c != '>';
        if (plain)
            out += QString::fromUcs4(&c, 1);
        else
            out += QLatin1Char('\\') + QString::number(uint(c), 16) + QLatin1Char(' ');
    }
    return out;
}

// The tokens from `from` up to, not including, `to` as text, without the Space tokens at either
// end; an empty string when nothing else is there.
QString CssText(const QList<CssToken>& tokens, qsizetype from, qsizetype to)
{
    while (from < to && tokens.at(from).kind == CssToken::Space)
        ++from;
    while (to > from && tokens.at(to - 1).kind == CssToken::Space)
        --to;
    QString out;
    for (qsizetype i = from; i < to; ++i) {
        const CssToken& t = tokens.at(i);
        switch (t.kind) {
        case CssToken::Space: out += QLatin1Char(' '); break;
        case CssToken::Word: out += CssEscaped(t.text, true); break;
        // The closing bracket is a token of its own and is written when its turn comes.
        case CssToken::Function: out += CssEscaped(t.text, true) + QLatin1Char('('); break;
        case CssToken::Url: out += QStringLiteral("url(\"") + CssEscaped(t.text, false) + QStringLiteral("\")"); break;
        case CssToken::String: out += QLatin1Char('"') + CssEscaped(t.text, false) + QLatin1Char('"'); break;
        case CssToken::AtKeyword: out += QLatin1Char('@') + CssEscaped(t.text, true); break;
        // A bare "<" would be read by the HTML parser once the text stands in a style element.
        case CssToken::Delim: out += t.text == QLatin1String("<") ? QStringLiteral("\\3c ") : t.text; break;
        }
    }
    return out;
}

// Looks at Delim tokens alone, so a bracket or semicolon that was quoted or escaped, and so sits
// in a String or Word, does not count as structure.
bool IsDelim(const CssToken& t, char c)
{
    return t.kind == CssToken::Delim && t.text.size() == 1 && t.text.at(0) == QLatin1Char(c);
}

// Past the block or function that opens at `from` (a "(", "[", "{" or a
// function): the index after its closing bracket, or the end. Closers that
// close nothing open inside are part of it, as a browser reads them.
qsizetype BlockEnd(const QList<CssToken>& tokens, qsizetype from, qsizetype to)
{
    // The closing brackets still awaited, innermost last. In "( ] )" the "]" matches nothing and
    // is passed over; the ")" empties the stack and ends the block.
    std::vector<char> closers;
    for (qsizetype i = from; i < to; ++i) {
        const CssToken& t = tokens.at(i);
        if (t.kind == CssToken::Function || IsDelim(t, '('))
            closers.push_back(')');
        else if (IsDelim(t, '['))
            closers.push_back(']');
        else if (IsDelim(t, '{'))
            closers.push_back('}');
        else if (!closers.empty() && IsDelim(t, closers.back()))
            closers.pop_back();
        else
            continue;
        // Reached only after an opener or a matching closer, so an empty stack here means that the
        // first bracket has just been closed.
        if (closers.empty())
            return i + 1;
    }
    return to;
}

// Where the next `stop` character outside brackets is, from `from` (or `to`).
qsizetype NextAtTop(const QList<CssToken>& tokens, qsizetype from, qsizetype to, char stop)
{
    for (qsizetype i = from; i < to;) {
        const CssToken& t = tokens.at(i);
        // Tested before the brackets are skipped, so a search for "{" finds the block's own
        // opening. Semicolons inside brackets are jumped over with their block.
        if (IsDelim(t, stop))
            return i;
        if (t.kind == CssToken::Function || IsDelim(t, '(') || IsDelim(t, '[') || IsDelim(t, '{'))
            i = BlockEnd(tokens, i, to);
        else
            ++i;
    }
    return to;
}

// Expects the name in lower case. What is not named here, such as position or content, is dropped
// by CleanDeclarations.
bool IsAllowedProperty(const QString& name)
{
    static const QSet<QString> names = {
        QStringLiteral("color"), QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("min-width"),
        QStringLiteral("max-width"), QStringLiteral("min-height"), QStringLiteral("max-height"),
        QStringLiteral("display"), QStringLiteral("float"), QStringLiteral("clear"), QStringLiteral("overflow"),
        QStringLiteral("overflow-x"), QStringLiteral("overflow-y"), QStringLiteral("visibility"),
        QStringLiteral("opacity"), QStringLiteral("vertical-align"), QStringLiteral("line-height"),
        QStringLiteral("letter-spacing"), QStringLiteral("word-spacing"), QStringLiteral("white-space"),
        QStringLiteral("word-break"), QStringLiteral("word-wrap"), QStringLiteral("overflow-wrap"),
        QStringLiteral("direction"), QStringLiteral("unicode-bidi"), QStringLiteral("hyphens"),
        QStringLiteral("table-layout"), QStringLiteral("border-collapse"), QStringLiteral("border-spacing"),
        QStringLiteral("caption-side"), QStringLiteral("empty-cells"), QStringLiteral("box-sizing"),
        QStringLiteral("box-shadow"), QStringLiteral("flex"), QStringLiteral("flex-direction"),
        QStringLiteral("flex-wrap"), QStringLiteral("justify-content"), QStringLiteral("align-items"),
        QStringLiteral("align-content"), QStringLiteral("gap"), QStringLiteral("-webkit-text-size-adjust"),
        QStringLiteral("-ms-text-size-adjust")};
    // Whole families by how their names begin: "border" admits border-left-color, "text-" admits
    // text-align. A match says nothing about the rest of the name.
    static const char* const prefixes[] = {"background", "border", "margin", "padding", "font", "text-",
                                           "list-style", "outline", "mso-"};
    if (names.contains(name))
        return true;
    for (const char* prefix : prefixes)
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

// Functions a value may use, by lower-case name: colours, sums and gradients. url() is not among
// them, as it reaches CleanValue as a Url token.
bool IsAllowedFunction(const QString& name)
{
    static const QSet<QString> names = {
        QStringLiteral("rgb"),  QStringLiteral("rgba"), QStringLiteral("hsl"),   QStringLiteral("hsla"),
        QStringLiteral("hwb"),  QStringLiteral("lab"),  QStringLiteral("lch"),   QStringLiteral("oklab"),
        QStringLiteral("oklch"), QStringLiteral("calc"), QStringLiteral("min"),  QStringLiteral("max"),
        QStringLiteral("clamp"), QStringLiteral("linear-gradient"), QStringLiteral("radial-gradient"),
        QStringLiteral("repeating-linear-gradient"), QStringLiteral("repeating-radial-gradient")};
    return names.contains(name);
}

// Functions a selector may use, such as :not() and :nth-child(). CleanRules drops a rule whose
// selector calls another one.
bool IsSelectorFunction(const QString& name)
{
    static const QSet<QString> names = {
        QStringLiteral("not"), QStringLiteral("is"), QStringLiteral("where"), QStringLiteral("has"),
        QStringLiteral("nth-child"), QStringLiteral("nth-last-child"), QStringLiteral("nth-of-type"),
        QStringLiteral("nth-last-of-type"), QStringLiteral("lang"), QStringLiteral("dir")};
    return names.contains(name);
}

// A declaration's value, judged; its local url()s become none. False: it goes.
bool CleanValue(QList<CssToken>& value, bool webBase)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        CssToken& t = value[i];
        switch (t.kind) {
        case CssToken::AtKeyword: return false;
        case CssToken::Delim:
            // Declarations are split at semicolons outside brackets, so one found here lies within
            // brackets. Written back, it or a brace could end the declaration or its rule
            // somewhere else.
            if (IsDelim(t, '{') || IsDelim(t, '}') || IsDelim(t, ';'))
                return false;
            break;
        case CssToken::Function:
            if (!IsAllowedFunction(t.text.toLower()))
                return false;
            break;
        case CssToken::Url: {
            // There is no telling how the parts around the address would be read, so the
            // declaration goes.
            if (t.bad)
                return false;
            const QString address = NormalAddress(t.text);
            const QString scheme = SchemeOf(address);
            // Comes first because IsLocalAddress answers false for such an address, and the next
            // test would take it for one that travels.
            if (IsShareAddress(address))
                return false;
            // Kept are mail parts, web addresses, picture data, and names without a scheme that
            // are not local, that is, completed by a web base or beginning with a host.
            if (scheme == QLatin1String("cid") || scheme == QLatin1String("http") || scheme == QLatin1String("https")
                || (scheme == QLatin1String("data") && IsPictureData(address))
                || (scheme.isEmpty() && !address.isEmpty() && !address.startsWith(QLatin1Char('#'))
                    && !IsLocalAddress(address, webBase))) {
                // The address written is the one that was judged, without its control characters.
                t.text = address;
            } else if (IsLocalAddress(address, webBase)) {
                // A picture of this machine means nothing to a receiver.
                t = CssToken{CssToken::Word, QStringLiteral("none")};
                // The blanks keep "none" apart from its neighbours: url(a.jpg)no-repeat becomes
                // none no-repeat. The one behind goes in first, so that i still points at the
                // word. t is not used after this, since inserting may move the list's elements.
                value.insert(i + 1, CssToken{CssToken::Space, QString()});
                value.insert(i, CssToken{CssToken::Space, QString()});
                // Steps onto "none", which the insert in front pushed on by one; the loop then
                // goes on behind it.
                ++i;
            } else {
                // An empty address, a "#name" or another scheme: the whole declaration is dropped,
                // not just the address.
                return false;
            }
            break;
        }
        default: break;
        }
    }
    return true;
}

// Keeps the declarations that read as name, colon, value, with an allowed name and a value
// CleanValue passes. "color : red; position: fixed; width" gives "color: red". The result is empty
// when none is kept.
QString CleanDeclarations(const QList<CssToken>& tokens, qsizetype from, qsizetype to, bool webBase)
{
    QStringList kept;
    while (from < to) {
        const qsizetype end = NextAtTop(tokens, from, to, ';');
        qsizetype i = from;
        // Moved on before any check, so that each continue below goes to the next declaration. For
        // the last one, end equals to and the loop stops.
        from = end + 1;
        while (i < end && tokens.at(i).kind == CssToken::Space)
            ++i;
        if (i >= end || tokens.at(i).kind != CssToken::Word)
            continue;
        const QString property = tokens.at(i).text.toLower();
        ++i;
        while (i < end && tokens.at(i).kind == CssToken::Space)
            ++i;
        if (i >= end || !IsDelim(tokens.at(i), ':') || !IsAllowedProperty(property))
            continue;
        // From behind the colon to the end of the declaration: a copy, since CleanValue changes
        // its list and the sheet's tokens are constant.
        QList<CssToken> value = tokens.mid(i + 1, end - i - 1);
        if (!CleanValue(value, webBase))
            continue;
        // CssText trims the value, and an empty one is not kept. The name is escaped again too: a
        // prefix match lets through a name such as "border" with a decoded brace behind it.
        const QString text = CssText(value, 0, value.size());
        if (!text.isEmpty())
            kept << CssEscaped(property, true) + QStringLiteral(": ") + text;
    }
    return kept.join(QStringLiteral("; "));
}

// A style sheet's rules: style rules and @media rules of them; every other
// at-rule (@import, @font-face, ...) goes.
QString CleanRules(const QList<CssToken>& tokens, qsizetype from, qsizetype to, bool webBase, int mediaDepth)
{
    QString out;
    while (from < to) {
        const CssToken& t = tokens.at(from);
        // Blanks, and semicolons and closing braces that belong to no rule, stand between rules.
        if (t.kind == CssToken::Space || IsDelim(t, ';') || IsDelim(t, '}')) {
            ++from;
            continue;
        }
        if (t.kind == CssToken::AtKeyword) {
            // Whichever comes first outside brackets tells the rule's form: a semicolon ends a
            // rule without a block, like @import, and the rule is skipped whole. With neither,
            // both equal to, and the rest of the sheet is passed over.
            const qsizetype semi = NextAtTop(tokens, from + 1, to, ';');
            const qsizetype open = NextAtTop(tokens, from + 1, to, '{');
            if (semi < open) {
                from = semi + 1;
                continue;
            }
            const qsizetype end = BlockEnd(tokens, open, to);
            // A media query may hold words, brackets, colons and commas: "screen and (max-width:
            // 600px)" passes. A comparison sign, a string or a function takes the rule away with
            // all it holds.
            bool plain = true;
            for (qsizetype i = from + 1; i < open; ++i)
                plain = plain && (tokens.at(i).kind == CssToken::Space || tokens.at(i).kind == CssToken::Word
                                  || IsDelim(tokens.at(i), '(') || IsDelim(tokens.at(i), ')')
                                  || IsDelim(tokens.at(i), ':') || IsDelim(tokens.at(i), ','));
            // mediaDepth is 0 at the top, so four @media rules may nest and a fifth is dropped.
            // This also bounds the recursion.
            if (open < to && plain && mediaDepth < 4 && t.text.toLower() == QLatin1String("media")) {
                // The closing brace is left out of the inner range. When the sheet ended before
                // it, the block runs to the last token.
                const qsizetype inner = end > open + 1 && IsDelim(tokens.at(end - 1), '}') ? end - 1 : end;
                out += QStringLiteral("@media ") + CssText(tokens, from + 1, open) + QStringLiteral(" {\n")
                       + CleanRules(tokens, open + 1, inner, webBase, mediaDepth + 1) + QStringLiteral("}\n");
            }
            from = end;
            continue;
        }
        const qsizetype open = NextAtTop(tokens, from, to, '{');
        // Words with no block behind them up to the end are no rule.
        if (open >= to)
            break;
        const qsizetype end = BlockEnd(tokens, open, to);
        // A selector with an address, an at-keyword or an unlisted function drops its rule. The
        // block is passed over either way, because from moves to end.
        bool plain = true;
        for (qsizetype i = from; i < open; ++i)
            plain = plain && tokens.at(i).kind != CssToken::Url && tokens.at(i).kind != CssToken::AtKeyword
                    && (tokens.at(i).kind != CssToken::Function || IsSelectorFunction(tokens.at(i).text.toLower()));
        const QString selector = CssText(tokens, from, open);
        const qsizetype inner = end > open + 1 && IsDelim(tokens.at(end - 1), '}') ? end - 1 : end;
        const QString declarations = CleanDeclarations(tokens, open + 1, inner, webBase);
        // A rule left without declarations is not written, so no empty blocks appear.
        if (plain && !selector.isEmpty() && !declarations.isEmpty())
            out += selector + QStringLiteral(" { ") + declarations + QStringLiteral(" }\n");
        from = end;
    }
    return out;
}

QString CleanStyleSheet(const QString& css, bool webBase)
{
    const QList<CssToken> tokens = CssReader(css).tokens();
    return CleanRules(tokens, 0, tokens.size(), webBase, 0);
}

// ---- The page ---------------------------------------------------------------------

QString TextEscaped(const QString& text)
{
    // The parser has decoded the text's character references, so markup characters are written as
    // references again. Zero characters are left out. The reserve allows an eighth more for the
    // longer forms.
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case 0: break;
        default: out += c;
        }
    }
    return out;
}

// As TextEscaped, with the double quote too, since PageWriter puts attribute values in double
// quotes.
QString AttributeEscaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case 0: break;
        default: out += c;
        }
    }
    return out;
}

// Elements that go whole, with all they hold.
const QSet<QString>& DroppedElements()
{
    // PageWriter asks this list before KeptElements, so a name here goes with its content. "base"
    // is here although one base may be written: element() writes the page's own base before it
    // comes to this test.
    static const QSet<QString> names = {
        QStringLiteral("script"),   QStringLiteral("template"), QStringLiteral("iframe"),
        QStringLiteral("frame"),    QStringLiteral("frameset"), QStringLiteral("object"),   QStringLiteral("embed"),
        QStringLiteral("applet"),   QStringLiteral("param"),    QStringLiteral("noembed"),  QStringLiteral("noframes"),
        QStringLiteral("xmp"),      QStringLiteral("plaintext"), QStringLiteral("textarea"), QStringLiteral("select"),
        QStringLiteral("option"),   QStringLiteral("optgroup"), QStringLiteral("datalist"), QStringLiteral("input"),
        QStringLiteral("keygen"),   QStringLiteral("link"),     QStringLiteral("audio"),
        QStringLiteral("source"),   QStringLiteral("track"),    QStringLiteral("canvas"),   QStringLiteral("map"),
        QStringLiteral("area"),     QStringLiteral("base"),     QStringLiteral("math"),
        QStringLiteral("isindex"),  QStringLiteral("menuitem")};
    return names;
}

// Elements written as they are (their attributes through the lists). Any
// other element goes, what it holds staying in its place: a <noscript>'s
// content is read as elements, as a mail reader (which runs no scripts)
// reads it, and a <video>'s as a reader that plays none shows it.
const QSet<QString>& KeptElements()
{
    static const QSet<QString> names = {
        QStringLiteral("html"), QStringLiteral("head"), QStringLiteral("body"), QStringLiteral("title"),
        QStringLiteral("style"), QStringLiteral("meta"), QStringLiteral("a"), QStringLiteral("abbr"),
        QStringLiteral("acronym"), QStringLiteral("address"), QStringLiteral("article"), QStringLiteral("aside"),
        QStringLiteral("b"), QStringLiteral("bdi"), QStringLiteral("bdo"), QStringLiteral("big"),
        QStringLiteral("blockquote"), QStringLiteral("br"), QStringLiteral("caption"), QStringLiteral("center"),
        QStringLiteral("cite"), QStringLiteral("code"), QStringLiteral("col"), QStringLiteral("colgroup"),
        QStringLiteral("dd"), QStringLiteral("del"), QStringLiteral("details"), QStringLiteral("dfn"),
        QStringLiteral("div"), QStringLiteral("dl"), QStringLiteral("dt"), QStringLiteral("em"),
        QStringLiteral("figcaption"), QStringLiteral("figure"), QStringLiteral("font"), QStringLiteral("footer"),
        QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"), QStringLiteral("h4"), QStringLiteral("h5"),
        QStringLiteral("h6"), QStringLiteral("header"), QStringLiteral("hr"), QStringLiteral("i"), QStringLiteral("img"),
        QStringLiteral("ins"), QStringLiteral("kbd"), QStringLiteral("li"), QStringLiteral("main"),
        QStringLiteral("mark"), QStringLiteral("nav"), QStringLiteral("ol"), QStringLiteral("p"), QStringLiteral("pre"),
        QStringLiteral("q"), QStringLiteral("rp"), QStringLiteral("rt"), QStringLiteral("ruby"), QStringLiteral("s"),
        QStringLiteral("samp"), QStringLiteral("section"), QStringLiteral("small"), QStringLiteral("span"),
        QStringLiteral("strike"), QStringLiteral("strong"), QStringLiteral("sub"), QStringLiteral("summary"),
        QStringLiteral("sup"), QStringLiteral("table"), QStringLiteral("tbody"), QStringLiteral("td"),
        QStringLiteral("tfoot"), QStringLiteral("th"), QStringLiteral("thead"), QStringLiteral("time"),
        QStringLiteral("tr"), QStringLiteral("tt"), QStringLiteral("u"), QStringLiteral("ul"), QStringLiteral("var"),
        QStringLiteral("wbr")};
    return names;
}

// Elements written as a start tag only, with neither content nor an end tag. Of the elements
// without content only those that can get as far as being written need to be here.
bool IsVoid(const QString& name)
{
    static const QSet<QString> names = {QStringLiteral("br"), QStringLiteral("col"), QStringLiteral("hr"),
                                        QStringLiteral("img"), QStringLiteral("meta"), QStringLiteral("wbr"),
                                        QStringLiteral("base")};
    return names.contains(name);
}

// Attributes that say how an element looks or what it is, never where anything is.
bool IsPlainAttribute(const QString& name)
{
    // Values under these names are written unchanged but for escaping, so a name that can hold an
    // address or a script must not be added. Event handlers and srcset are dropped by not being
    // listed. "link" is the body's link colour, not an address.
    static const QSet<QString> names = {
        QStringLiteral("align"),   QStringLiteral("alt"),      QStringLiteral("bgcolor"),  QStringLiteral("border"),
        QStringLiteral("cellpadding"), QStringLiteral("cellspacing"), QStringLiteral("class"), QStringLiteral("clear"),
        QStringLiteral("color"),   QStringLiteral("cols"),     QStringLiteral("colspan"),  QStringLiteral("compact"),
        QStringLiteral("dir"),     QStringLiteral("face"),     QStringLiteral("frame"),    QStringLiteral("headers"),
        QStringLiteral("height"),  QStringLiteral("hspace"),   QStringLiteral("id"),       QStringLiteral("lang"),
        QStringLiteral("noshade"), QStringLiteral("nowrap"),   QStringLiteral("rowspan"),  QStringLiteral("rules"),
        QStringLiteral("scope"),   QStringLiteral("size"),     QStringLiteral("span"),     QStringLiteral("start"),
        QStringLiteral("summary"), QStringLiteral("title"),    QStringLiteral("type"),     QStringLiteral("valign"),
        QStringLiteral("value"),   QStringLiteral("vspace"),   QStringLiteral("width"),    QStringLiteral("abbr"),
        QStringLiteral("axis"),    QStringLiteral("char"),     QStringLiteral("charoff"),  QStringLiteral("datetime"),
        QStringLiteral("reversed"), QStringLiteral("name"),    QStringLiteral("target"),   QStringLiteral("rel"),
        QStringLiteral("hreflang"), QStringLiteral("open"),    QStringLiteral("bordercolor"),
        QStringLiteral("leftmargin"), QStringLiteral("topmargin"), QStringLiteral("marginwidth"),
        QStringLiteral("marginheight"), QStringLiteral("text"), QStringLiteral("link"), QStringLiteral("vlink"),
        QStringLiteral("alink")};
    return names.contains(name);
}

// The element's name in lower case. For a tag gumbo has no number for, the name is cut from the
// source text of its tag; gumbo_tag_from_original_text narrows the piece in place to the name. The
// node must be an element or a template.
QString NameOf(const GumboNode* node)
{
    const GumboElement& e = node->v.element;
    if (e.tag != GUMBO_TAG_UNKNOWN)
        return QString::fromUtf8(gumbo_normalized_tagname(e.tag));
    GumboStringPiece piece = e.original_tag;
    gumbo_tag_from_original_text(&piece);
    return QString::fromUtf8(piece.data, qsizetype(piece.length)).toLower();
}

// The attribute by name, or nullptr when the element has none. It belongs to the tree and is valid
// as long as the arena.
const GumboAttribute* AttributeOf(const GumboNode* node, const char* name)
{
    return gumbo_get_attribute(&node->v.element.attributes, name);
}

// ---- Bounds ---------------------------------------------------------------------

enum class Ending { None, TooDeep, TooLong, TooLarge, Stopped };

// Processor time of the calling thread alone, so waiting does not count against a page. A start
// value can only be compared with readings on the same thread.
qint64 ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

// What the cleaning of one page may still spend: its thread's time on a
// core, until the user's Stop.
class Budget {
public:
    // The clock starts here, and a null `stop` means that the work cannot be stopped. The flag is
    // read through the pointer until the end, so it must outlive the budget.
    Budget(qint64 bytes, const std::atomic<bool>* stop)
        : m_stop(stop), m_startMs(ThreadCpuMs()), m_boundMs(CleaningCpuBoundMs(bytes)), m_bytes(bytes)
    {
    }

    // Whether the work may go on; else ending() says why not.
    bool check()
    {
        // Once ended, a budget stays ended and keeps its first reason. Each call that goes on
        // reads the clock, which is why callers ask only every so many steps. Relaxed is enough
        // for the flag, as no other data is handed over with it.
        if (m_ending == Ending::None) {
            if (m_stop && m_stop->load(std::memory_order_relaxed))
                m_ending = Ending::Stopped;
            else if (ThreadCpuMs() - m_startMs > m_boundMs)
                m_ending = Ending::TooLong;
        }
        return m_ending == Ending::None;
    }
    // For bounds met outside check(); an earlier reason is not replaced, so the sentence names
    // what came first.
    void end(Ending why)
    {
        if (m_ending == Ending::None)
            m_ending = why;
    }
    Ending ending() const { return m_ending; }

    // The refusal in words, with the bound that was met. Seconds are whole: a page of 3 MB has
    // 5000 ms and reads "5 seconds", one of half a megabyte has 2500 ms and reads "2 seconds".
    // Empty while nothing has ended the work.
    QString sentence() const
    {
        switch (m_ending) {
        case Ending::TooDeep:
            return QStringLiteral("The page cannot be sent: its elements are nested more than %1 deep.").arg(kMaxMailNesting);
        case Ending::TooLong:
            return QStringLiteral("The page cannot be sent: making its copy for the mail takes longer than %1 seconds.")
                .arg(m_boundMs / 1000);
        case Ending::TooLarge:
            return QStringLiteral("The page cannot be sent: making its copy for the mail needs more than %1 MB of memory.")
                .arg(CleaningMemoryBound(m_bytes) / (1024 * 1024));
        case Ending::Stopped: return QStringLiteral("Making the page's copy for the mail was stopped.");
        case Ending::None: break;
        }
        return QString();
    }

private:
    const std::atomic<bool>* m_stop;
    const qint64 m_startMs;
    const qint64 m_boundMs;
    const qint64 m_bytes;
    Ending m_ending = Ending::None;
};

// The parser's memory: every block it asks for comes from a few large
// chunks, counted against the bound, and all of it goes at once with the
// arena (the parser's own freeing walks the tree by recursion, as deep as the
// tree is). A block the parser gives back is not reused: it asks for about a
// tenth more in all than it holds at once. When the bound is met, the
// budget is spent or the user stopped, the parse is left where it is.
class ParseArena {
public:
    ParseArena(Budget& budget, qint64 bytes) : m_budget(budget), m_bound(CleaningMemoryBound(bytes)) {}
    ~ParseArena()
    {
        for (char* chunk : m_chunks)
            std::free(chunk);
    }
    // Blocks of the tree point into the chunks, and the parser holds this object's address, so
    // there must be no second owner.
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;

    // The tree of `bytes`, which lives as long as the arena; nullptr when the
    // parse was left (the budget says why).
    const GumboOutput* parse(const QByteArray& bytes)
    {
        GumboOptions options = kGumboDefaultOptions;
        options.max_errors = 0;   // the errors are not read
        options.allocator = &ParseArena::allocate;
        options.deallocator = &ParseArena::deallocate;
        // Handed back to allocate() on each call, which finds its arena by it.
        options.userdata = this;
        // The parser is C and holds nothing that needs undoing: leaving it
        // from within its allocator leaves only blocks of the arena.
        if (setjmp(m_escape) != 0)
            return nullptr;
        return gumbo_parse_with_options(&options, bytes.constData(), size_t(bytes.size()));
    }

private:
    static constexpr size_t kChunk = 4 * 1024 * 1024;
    // Blocks are cut on the strictest alignment, as malloc gives them, because the parser puts
    // structures of any kind into them.
    static constexpr size_t kAlign = alignof(std::max_align_t);

    static void* allocate(void* userdata, size_t size)
    {
        auto* arena = static_cast<ParseArena*>(userdata);
        // The jump is made here and not in take(), whose frame has returned by then, so no C++
        // object with a destructor is skipped. It lands in parse(), which is still running
        // whenever the parser asks for memory.
        void* block = arena->take(size);
        if (!block)
            std::longjmp(arena->m_escape, 1);
        return block;
    }
    static void deallocate(void*, void*) {}

    // Cuts the next block from the current chunk, or takes a new chunk when the rest is too small.
    // nullptr means that the parse must be left, and the budget then holds the reason.
    void* take(size_t size)
    {
        // (The clock is read now and then: the parser asks for a block at
        // least once for each tag and text it reads.)
        if ((++m_asked & 255) == 0 && !m_budget.check())
            return nullptr;
        // Rounded up to a multiple of the alignment; with one of 16, 1 becomes 16 and 17 becomes
        // 32. A request for nothing still gets a block of its own.
        size = (qMax<size_t>(size, 1) + kAlign - 1) & ~(kAlign - 1);
        if (size > m_left) {
            const size_t length = qMax(size, kChunk);
            // Whole chunks count, not the blocks in them. The bound is at least 64 MB, so sixteen
            // chunks of 4 MB fit even for a tiny page.
            if (m_used + qint64(length) > m_bound) {
                m_budget.end(Ending::TooLarge);
                return nullptr;
            }
            char* chunk = static_cast<char*>(std::malloc(length));
            // A chunk that could not be noted would not be freed by the destructor, so it is given
            // back at once. free() accepts the null of a failed malloc.
            if (!chunk || !keep(chunk)) {
                std::free(chunk);
                m_budget.end(Ending::TooLarge);
                return nullptr;
            }
            m_used += qint64(length);
            // A block larger than a chunk fills its own allocation exactly. m_at and m_left stay
            // as they are, so the rest of the current chunk is still used.
            if (length > kChunk)
                return chunk;   // a block of its own; the current chunk goes on
            m_at = chunk;
            m_left = length;
        }
        void* block = m_at;
        m_at += size;
        m_left -= size;
        return block;
    }

    // push_back may throw when memory is short, and an exception must not pass through the
    // parser's C frames; it becomes a false instead.
    bool keep(char* chunk) noexcept
    {
        try {
            m_chunks.push_back(chunk);
            return true;
        } catch (...) {
            return false;
        }
    }

    Budget& m_budget;
    const qint64 m_bound;
    std::vector<char*> m_chunks;
    char* m_at = nullptr;
    size_t m_left = 0;
    qint64 m_used = 0;
    unsigned m_asked = 0;
    // Where parse() left its mark; set anew by each parse before the parser can call allocate().
    std::jmp_buf m_escape;
};

// How deep the elements below the page's root nest (html, and head and body
// in it, not counted), up to `bound` + 1.
int TreeDepth(const GumboNode* root, int bound)
{
    struct Level {
        const GumboNode* node;
        int depth;
    };
    // A stack of its own instead of recursion, since the depth being measured is the very thing
    // that could exhaust the call stack.
    std::vector<Level> stack{{root, 0}};
    int deepest = 0;
    while (!stack.empty()) {
        const Level level = stack.back();
        stack.pop_back();
        deepest = qMax(deepest, level.depth);
        // One level beyond the bound settles the answer, so the rest of a deep tree is not walked.
        if (deepest > bound)
            return deepest;
        const GumboNode* node = level.node;
        const GumboVector& children = node->v.element.children;
        for (unsigned i = 0; i < children.length; ++i) {
            const auto* child = static_cast<const GumboNode*>(children.data[i]);
            if (child->type != GUMBO_NODE_ELEMENT && child->type != GUMBO_NODE_TEMPLATE)
                continue;   // text nests nothing
            // For html, body, div, p the depths are 0, 0, 1, 2: a head or body right below the
            // root adds nothing, and other children of the root count 1.
            const bool frame = node == root && (child->type == GUMBO_NODE_ELEMENT)
                               && (child->v.element.tag == GUMBO_TAG_HEAD || child->v.element.tag == GUMBO_TAG_BODY);
            stack.push_back({child, frame ? 0 : level.depth + 1});
        }
    }
    return deepest;
}

// The address a link's onclick="windowOpner('...')" opens: only that call,
// its one argument a string in single quotes (with a script string's
// escapes), nothing before or after it.
std::optional<QString> WindowOpenerAddress(const QString& onclick)
{
    // In the string a backslash takes the character after it along, so a captured text cannot end
    // in a lone backslash, and reading one character past it below stays within the text.
    static const QRegularExpression call(QStringLiteral(R"(^\s*windowOpner\s*\(\s*'((?:[^'\\\r\n]|\\.)*)'\s*\)\s*;?\s*$)"));
    const QRegularExpressionMatch match = call.match(onclick);
    if (!match.hasMatch())
        return std::nullopt;
    const QString text = match.captured(1);
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        const QChar e = text.at(++i);
        const int digits = e == QLatin1Char('x') ? 2 : e == QLatin1Char('u') ? 4 : 0;
        if (digits > 0) {
            bool ok = false;
            const uint code = text.mid(i + 1, digits).toUInt(&ok, 16);
            // Fewer digits than needed, or something that is no number, refuses the whole address.
            // For "\x41b", i is 1 at the "x", the digits end at 3, and the loop goes on with "b"
            // at 4.
            if (!ok || i + digits >= text.size())
                return std::nullopt;
            out += QChar(char16_t(code));
            i += digits;
            continue;
        }
        switch (e.unicode()) {
        case '\\': case '\'': case '"': case '/': out += e; break;
        case 'n': out += QLatin1Char('\n'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case 't': out += QLatin1Char('\t'); break;
        // An address with an escape not known here is given up rather than guessed at.
        default: return std::nullopt;
        }
    }
    return out;
}

// Writes one parsed page as text. The constructor settles the base, then write() walks the tree
// once, adding to m_out. The tree, the pictures hook and the budget are held by pointer or
// reference and must outlive the writer.
class PageWriter {
public:
    PageWriter(const GumboOutput* parsed, const PictureAddressHook& pictures, Budget& budget)
        : m_parsed(parsed), m_pictures(pictures), m_budget(budget)
    {
        // Has to come before any writing: every address judged later depends on m_webBase.
        findBase();
    }

    // The page written anew; null when the budget ended it.
    QString write()
    {
        const GumboDocument& document = m_parsed->document->v.document;
        // A page without a doctype is written without one.
        if (document.has_doctype)
            m_out += doctype(document);
        writeTree(m_parsed->root);
        return m_budget.ending() == Ending::None ? m_out : QString();
    }

private:
    static QString doctype(const GumboDocument& d)
    {
        // Identifiers are written between double quotes inside the doctype, so quotes, ">" and
        // control characters are taken out of them; gumbo's null is read as empty.
        auto clean = [](const char* text) {
            QString value = QString::fromUtf8(text ? text : "");
            value.removeIf([](QChar c) { return c == QLatin1Char('"') || c == QLatin1Char('>') || c.unicode() < 0x20; });
            return value;
        };
        QString name = clean(d.name);
        // Only ASCII letters and digits stay in the name; when none is left it becomes "html".
        name.removeIf([](QChar c) { return !(c.isLetterOrNumber() && c.unicode() < 0x80); });
        QString out = QStringLiteral("<!DOCTYPE ") + (name.isEmpty() ? QStringLiteral("html") : name.toLower());
        const QString publicId = clean(d.public_identifier), systemId = clean(d.system_identifier);
        if (!publicId.isEmpty())
            out += QStringLiteral(" PUBLIC \"") + publicId + QLatin1Char('"')
                   + (systemId.isEmpty() ? QString() : QStringLiteral(" \"") + systemId + QLatin1Char('"'));
        else if (!systemId.isEmpty())
            out += QStringLiteral(" SYSTEM \"") + systemId + QLatin1Char('"');
        return out + QStringLiteral(">\n");
    }

    // Every so many steps: whether the budget lets the work go on.
    bool goOn()
    {
        // Asks the budget at each 1024th step and answers true in between, so a loop may do up to
        // 1023 more steps after a stop. write() looks at the budget's ending itself and throws
        // away what was written till then.
        return (++m_steps & 1023) != 0 || m_budget.check();
    }

    // The first <base> with an address names the page's base, as in a
    // browser; it stays when it is a web address, and makes relative names
    // web addresses.
    void findBase()
    {
        std::vector<const GumboNode*> stack{m_parsed->root};
        while (!stack.empty() && goOn()) {
            const GumboNode* node = stack.back();
            stack.pop_back();
            // Text and foreign elements hold no base that counts.
            if (node->type != GUMBO_NODE_ELEMENT || node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML)
                continue;
            if (node->v.element.tag == GUMBO_TAG_BASE) {
                if (const GumboAttribute* href = AttributeOf(node, "href")) {
                    // Only the first base with an href is looked at, whatever it holds. If that
                    // address may not travel, the search still ends here: the page then has no web
                    // base, and relative names stay local.
                    if (const auto web = TravellingAddress(QString::fromUtf8(href->value), Use::Base, false)) {
                        m_base = node;
                        m_baseAddress = *web;
                        m_webBase = true;
                    }
                    return;
                }
            }
            if (DroppedElements().contains(NameOf(node)))
                continue;   // not written, so not the written page's base
            const GumboVector& children = node->v.element.children;
            // Pushed last to first, so that the stack gives them back in document order, which
            // "first" depends on.
            for (unsigned i = children.length; i-- > 0;)
                stack.push_back(static_cast<const GumboNode*>(children.data[i]));
        }
    }

    // A piece of work still to be done: a node to write, or ready text such as the end tag due
    // after an element's children.
    struct Item {
        const GumboNode* node = nullptr;
        QString text;            // written as it is when there is no node
        bool textOnly = false;   // only the text of the node and all below it is written
    };

    void writeTree(const GumboNode* root)
    {
        // An explicit stack, so the depth of the page does not become depth of calls.
        std::vector<Item> stack;
        stack.push_back({root, QString()});
        while (!stack.empty() && goOn()) {
            // Taken off before the node is handled, because handling pushes onto the same stack
            // and may move its items.
            Item item = std::move(stack.back());
            stack.pop_back();
            if (!item.node) {
                m_out += item.text;
                continue;
            }
            const GumboNode* node = item.node;
            switch (node->type) {
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
                // Reached for text whose element lets its children be written; a style element's
                // text is handled in element() and not pushed.
                m_out += TextEscaped(QString::fromUtf8(node->v.text.text));
                break;
            case GUMBO_NODE_ELEMENT:
                if (item.textOnly)
                    textOf(node, stack);
                else
                    element(node, stack);
                break;
            default:   // comments, CDATA sections and templates go
                break;
            }
        }
    }

    // In reverse, as the last one pushed is written first. textOnly goes to each child and so on
    // down through textOf().
    void pushChildren(const GumboNode* node, std::vector<Item>& stack, bool textOnly = false)
    {
        const GumboVector& children = node->v.element.children;
        for (unsigned i = children.length; i-- > 0;)
            stack.push_back({static_cast<const GumboNode*>(children.data[i]), QString(), textOnly});
    }

    // Of an element a mail reader may not show (a drawing), the text a
    // reader that knows no such element shows: all text below it but that
    // of scripts, style sheets and titles.
    void textOf(const GumboNode* node, std::vector<Item>& stack)
    {
        const QString name = NameOf(node);
        if (name == QLatin1String("script") || name == QLatin1String("style") || name == QLatin1String("title"))
            return;
        // Elements below are passed to textOf() again, whatever their namespace, so no tag inside
        // a drawing is written.
        pushChildren(node, stack, true);
    }

    // Writes the start tag and queues the children and the end tag, or decides that the element
    // goes. The order of the tests matters: namespace first, then the page's base, then the
    // elements that go whole, then those that leave only their content.
    void element(const GumboNode* node, std::vector<Item>& stack)
    {
        const GumboElement& e = node->v.element;
        if (e.tag_namespace == GUMBO_NAMESPACE_SVG) {
            textOf(node, stack);   // a drawing goes, its text stays
            return;
        }
        if (e.tag_namespace != GUMBO_NAMESPACE_HTML)
            return;   // MathML goes whole
        const QString name = NameOf(node);
        // Compared by node, so other base elements fall to the next test and go. Writing it keeps
        // the web base for the second writing and for the receiver's relative addresses.
        if (node == m_base) {
            m_out += QStringLiteral("<base href=\"") + AttributeEscaped(m_baseAddress) + QStringLiteral("\">");
            return;
        }
        if (DroppedElements().contains(name))
            return;
        // An unlisted element gives way to its children, which are judged on their own. A meta
        // with http-equiv gives instructions to the reader, and goes.
        if (!KeptElements().contains(name) || (name == QLatin1String("meta") && AttributeOf(node, "http-equiv"))) {
            if (name != QLatin1String("meta"))
                pushChildren(node, stack);
            return;
        }
        QString attributes;
        if (!writeAttributes(node, name, attributes))
            return;   // a picture that stays behind goes with its element
        // A meta keeps only its name and content, so one without content, such as a charset
        // declaration, would say nothing.
        if (name == QLatin1String("meta") && !attributes.contains(QLatin1String(" content=")))
            return;
        m_out += QLatin1Char('<') + name + attributes + QLatin1Char('>');
        if (IsVoid(name))
            return;
        if (name == QLatin1String("style")) {
            // The sheet may be spread over several text nodes and is read as one. It is not
            // written with TextEscaped, since references are not decoded inside a style element;
            // CssText escapes "<" in its own way.
            QString css;
            for (unsigned i = 0; i < e.children.length; ++i) {
                const auto* child = static_cast<const GumboNode*>(e.children.data[i]);
                if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE)
                    css += QString::fromUtf8(child->v.text.text);
            }
            m_out += CleanStyleSheet(css, m_webBase) + QStringLiteral("</style>");
            return;
        }
        if (name == QLatin1String("pre") && e.children.length > 0) {
            // The parser takes a line break right after <pre> as no text.
            const auto* first = static_cast<const GumboNode*>(e.children.data[0]);
            // A text that begins with a line break here had another one before it in the source.
            // Without the extra break written, the next parse would swallow the one that counts.
            if ((first->type == GUMBO_NODE_TEXT || first->type == GUMBO_NODE_WHITESPACE)
                && first->v.text.text[0] == '\n')
                m_out += QLatin1Char('\n');
        }
        // Pushed before the children, so that it comes off the stack after all of them and what
        // they push in turn.
        stack.push_back({nullptr, QStringLiteral("</") + name + QLatin1Char('>')});
        pushChildren(node, stack);
    }

    // Adds the attributes that may stay to `out`, each with a blank in front. False means that the
    // element itself must not be written, which happens only when the hook leaves an img's picture
    // behind.
    bool writeAttributes(const GumboNode* node, const QString& element, QString& out)
    {
        const GumboVector& list = node->v.element.attributes;
        const bool meta = element == QLatin1String("meta");
        // A link that opens its address by the pages' window opener gets it
        // as its address, when that may travel and the link has none of its own.
        std::optional<QString> opened;
        if (element == QLatin1String("a"))
            if (const GumboAttribute* onclick = AttributeOf(node, "onclick"))
                if (const auto address = WindowOpenerAddress(QString::fromUtf8(onclick->value)))
                    opened = TravellingAddress(*address, Use::Link, m_webBase);
        for (unsigned i = 0; i < list.length; ++i) {
            const auto* a = static_cast<const GumboAttribute*>(list.data[i]);
            // Attributes of a foreign namespace, such as xlink, have no place on an HTML element.
            if (a->attr_namespace != GUMBO_ATTR_NAMESPACE_NONE)
                continue;
            const QString name = QString::fromUtf8(a->name).toLower();
            const QString value = QString::fromUtf8(a->value);
            // Stays empty for an attribute that is dropped; each branch below fills it when the
            // value may travel.
            std::optional<QString> written;
            if (meta) {
                if (name == QLatin1String("name") || name == QLatin1String("content"))
                    written = value;
            } else if (name == QLatin1String("style")) {
                // An attribute whose declarations all went is left out rather than written empty.
                const QString style = CleanStyleDeclarations(value, m_webBase);
                if (!style.isEmpty())
                    written = style;
            } else if ((name == QLatin1String("src") && element == QLatin1String("img"))
                       || (name == QLatin1String("background")
                           && (element == QLatin1String("body") || element == QLatin1String("table")
                               || element == QLatin1String("thead") || element == QLatin1String("tbody")
                               || element == QLatin1String("tfoot") || element == QLatin1String("tr")
                               || element == QLatin1String("td") || element == QLatin1String("th")))) {
                // The hook has three answers: a name to write in place of the address, an empty
                // one for a picture that stays behind, or nothing when the address is not its
                // concern. In the last case, and without a hook, TravellingAddress decides.
                std::optional<QString> named = m_pictures ? m_pictures(value, m_webBase) : std::nullopt;
                if (named && named->isEmpty() && name == QLatin1String("src"))
                    return false;
                // For a background an empty answer drops just the attribute. An img whose src
                // TravellingAddress refuses is also kept, without its src.
                written = named ? (named->isEmpty() ? std::nullopt : named)
                                : TravellingAddress(value, Use::Picture, m_webBase);
            } else if (name == QLatin1String("href") && element == QLatin1String("a")) {
                written = TravellingAddress(value, Use::Link, m_webBase);
                const QString own = NormalAddress(value);
                // The opener's address is used when the link's own cannot travel or is the bare
                // "#" that such links carry. The exchange empties `opened`, so it cannot be
                // written a second time.
                if (opened && (!written || own.isEmpty() || own == QLatin1String("#")))
                    written = std::exchange(opened, std::nullopt);
            } else if (name == QLatin1String("cite")
                       && (element == QLatin1String("blockquote") || element == QLatin1String("q")
                           || element == QLatin1String("del") || element == QLatin1String("ins"))) {
                written = TravellingAddress(value, Use::Cite, m_webBase);
            } else if (IsPlainAttribute(name)) {
                written = value;
            }
            if (written)
                out += QLatin1Char(' ') + name + QStringLiteral("=\"") + AttributeEscaped(*written) + QLatin1Char('"');
        }
        // A link with no href at all gets one here. When it has one, the loop has already decided
        // between the two addresses.
        if (opened && !AttributeOf(node, "href"))
            out += QStringLiteral(" href=\"") + AttributeEscaped(*opened) + QLatin1Char('"');
        return true;
    }

    const GumboOutput* m_parsed;
    // A reference, not a copy: the hook given to WrittenAnew is used until write() returns.
    const PictureAddressHook& m_pictures;
    Budget& m_budget;
    const GumboNode* m_base = nullptr;
    QString m_baseAddress;
    bool m_webBase = false;
    QString m_out;
    unsigned m_steps = 0;
};

// The page written anew from its parsed tree; null when the budget ended it
// or the tree nests too deep.
QString WrittenAnew(const QByteArray& bytes, const PictureAddressHook& pictures, Budget& budget)
{
    // Declared before the writer runs and destroyed after it, because the parsed tree lies in the
    // arena's chunks. gumbo's own destroy function is not called for the same reason.
    ParseArena arena(budget, bytes.size());
    const GumboOutput* parsed = arena.parse(bytes);
    if (!parsed)
        return QString();
    // Measured before writing, so a page that is too deep is refused without asking the pictures
    // hook about any address.
    if (TreeDepth(parsed->root, kMaxMailNesting) > kMaxMailNesting) {
        budget.end(Ending::TooDeep);
        return QString();
    }
    return PageWriter(parsed, pictures, budget).write();
}

}  // namespace

// The entry for a style attribute, which holds declarations without a selector or braces. The
// result can be put into an attribute once it is escaped; it is empty when no declaration may
// stay.
QString CleanStyleDeclarations(const QString& css, bool webBase)
{
    const QList<CssToken> tokens = CssReader(css).tokens();
    return CleanDeclarations(tokens, 0, tokens.size(), webBase);
}

// Two seconds for any page and one more for each MB: a page of 3 MB gets 5000 ms. The bound covers
// both writings together.
qint64 CleaningCpuBoundMs(qint64 bytes)
{
    // An ordinary page takes about a third of a second for each MB.
    return 2000 + bytes * 1000 / (1024 * 1024);
}

// 64 MB and forty times the page's size, at most 1536 MB: a page of 1 MB may use 104 MB, and the
// cap is met at about 37 MB. The bound holds for each parse on its own, as each has its own arena.
qint64 CleaningMemoryBound(qint64 bytes)
{
    // The parser holds about twenty times an ordinary page's size.
    return qMin<qint64>(64LL * 1024 * 1024 + 40 * bytes, 1536LL * 1024 * 1024);
}

// For callers that need no reason: a refused page still comes back as a null string.
QString CleanMailHtml(const QString& html, const PictureAddressHook& pictures)
{
    return CleanMailHtml(html, pictures, nullptr);
}

// Returns the cleaned page, or a null string when a bound was met or `stop` was set; then
// `refusal`, if given, gets the sentence for the user. On success it is cleared, so text left from
// an earlier call does not linger.
QString CleanMailHtml(const QString& html, const PictureAddressHook& pictures, QString* refusal,
                      const std::atomic<bool>* stop)
{
    const QByteArray bytes = html.toUtf8();
    // One budget for both runs, measured by the size of the page as it came in.
    Budget budget(bytes.size(), stop);
    // Written once from the page's tree, and once more from the tree of what
    // was written: an element taken out can leave a tree the parser would
    // not build (a <div> in a <p>, once the <button> between them went), and
    // the second writing is the page as any browser reads the first.
    QString once = WrittenAnew(bytes, pictures, budget);
    // The second run gets no hook, so the hook is asked about each picture once. The names it gave
    // are judged by TravellingAddress this time: cid: and web addresses stay, while a local one
    // would be dropped.
    const QString twice = once.isNull() ? QString() : WrittenAnew(std::exchange(once, QString()).toUtf8(), {}, budget);
    // The budget decides, not whether the text is empty, since every way of leaving the work early
    // records its reason there.
    if (budget.ending() != Ending::None) {
        if (refusal)
            *refusal = budget.sentence();
        return QString();
    }
    if (refusal)
        refusal->clear();
    return twice;
}

}  // namespace zk::mail
