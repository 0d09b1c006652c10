// Fuzz entry for the sent copy of a mail page (CleanMailHtml): whatever the
// page, what is written, parsed again as a browser parses it, holds no
// script, no event handler, no frame or object, no address that runs or
// names this machine, and is written the same when cleaned again.
//
// The libFuzzer build compiles this file with MailHtml.cpp alone (see
// libfuzzer/CMakeLists.txt); the regression build runs it over the seed
// corpus with regression_main.cpp.
#include "mail/MailHtml.h"

#include <QString>

#include <gumbo.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

[[noreturn]] void fail(const char* what, const QString& html)
{
    std::fprintf(stderr, "cleaned page fails: %s\n%s\n", what, html.toUtf8().constData());
    std::abort();
}

// An address as a browser reads its scheme: blanks and controls out, lower case.
QString Scheme(const char* value)
{
    QString address = QString::fromUtf8(value);
    address.removeIf([](QChar c) { return c.unicode() <= 0x20 || c.unicode() == 0x7f; });
    return address.toLower();
}

// Also another computer's shared folder ("\\host\share", a slash for one backslash).
bool RunsOrIsLocal(const QString& address)
{
    return address.startsWith(QLatin1String("javascript:")) || address.startsWith(QLatin1String("vbscript:"))
           || address.startsWith(QLatin1String("data:text")) || address.startsWith(QLatin1String("file:"))
           || address.startsWith(QLatin1String("livescript:")) || address.startsWith(QLatin1String("\\\\"))
           || address.startsWith(QLatin1String("\\/")) || address.startsWith(QLatin1String("/\\"));
}

// A written CSS string's text: its escapes ("\\5c " for a backslash) decoded.
QString CssUnescaped(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('\\') || i + 1 >= text.size()) {
            out += text.at(i);
            continue;
        }
        qsizetype end = i + 1;
        while (end < text.size() && end - i <= 6 && isxdigit(text.at(end).unicode() < 0x80 ? text.at(end).toLatin1() : 'g'))
            ++end;
        if (end == i + 1) {
            out += text.at(++i);
            continue;
        }
        const char32_t code = text.mid(i + 1, end - i - 1).toUInt(nullptr, 16);
        out += QString::fromUcs4(&code, 1);
        i = end < text.size() && text.at(end) == QLatin1Char(' ') ? end : end - 1;
    }
    return out;
}

// A style's text: no url() but web, cid: and picture data: addresses, and
// (outside its strings) no @import, image-set() or expression().
void CheckStyle(const QString& css, const QString& html)
{
    // A string is written in double quotes, its own quotes escaped.
    const QString text = css.toLower();
    QString outside;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!quoted && QStringView(text).sliced(i).startsWith(QLatin1String("url("))) {
            // An address in quotes ends with them: a ")" in it ends nothing.
            qsizetype open = i + 4;
            while (open < text.size() && text.at(open).isSpace())
                ++open;
            const qsizetype endQuote = open < text.size() && text.at(open) == QLatin1Char('"')
                                           ? text.indexOf(QLatin1Char('"'), open + 1) : open;
            const qsizetype close = endQuote < 0 ? -1 : text.indexOf(QLatin1Char(')'), endQuote);
            QString address = text.mid(i + 4, close < 0 ? -1 : close - i - 4);
            address.remove(QLatin1Char('"'));
            address = CssUnescaped(address);
            if (RunsOrIsLocal(Scheme(address.toUtf8().constData())))
                fail("a style names a script or a local file", html);
            i = close < 0 ? text.size() : close;
            continue;
        }
        if (text.at(i) == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted)
            outside += text.at(i);
    }
    outside.removeIf([](QChar c) { return c.isSpace(); });
    for (const char* banned : {"@import", "image-set(", "expression("})
        if (outside.contains(QLatin1String(banned)))
            fail(banned, html);
}

void Check(const QString& html)
{
    // Under a web base a path is a web address.
    const bool webBase = html.contains(QLatin1String("<base href=\"http")) || html.contains(QLatin1String("<base href=\"//"));
    const QByteArray bytes = html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    GumboOutput* parsed = gumbo_parse_with_options(&options, bytes.constData(), size_t(bytes.size()));
    std::vector<const GumboNode*> stack{parsed->document};
    while (!stack.empty()) {
        const GumboNode* node = stack.back();
        stack.pop_back();
        if (node->type == GUMBO_NODE_COMMENT)
            fail("a comment", html);
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT)
            children = &node->v.document.children;
        if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            const GumboElement& e = node->v.element;
            children = &e.children;
            if (e.tag_namespace != GUMBO_NAMESPACE_HTML)
                fail("an SVG or MathML element", html);
            switch (e.tag) {
            case GUMBO_TAG_SCRIPT: case GUMBO_TAG_IFRAME: case GUMBO_TAG_FRAME: case GUMBO_TAG_FRAMESET:
            case GUMBO_TAG_OBJECT: case GUMBO_TAG_EMBED: case GUMBO_TAG_APPLET: case GUMBO_TAG_TEMPLATE:
            case GUMBO_TAG_LINK: case GUMBO_TAG_FORM: case GUMBO_TAG_NOSCRIPT: case GUMBO_TAG_UNKNOWN:
                fail("an element that runs or fetches", html);
            case GUMBO_TAG_META:
                if (gumbo_get_attribute(&e.attributes, "http-equiv"))
                    fail("a meta http-equiv", html);
                break;
            case GUMBO_TAG_STYLE:
                for (unsigned i = 0; i < e.children.length; ++i) {
                    const auto* text = static_cast<const GumboNode*>(e.children.data[i]);
                    if (text->type == GUMBO_NODE_TEXT || text->type == GUMBO_NODE_WHITESPACE)
                        CheckStyle(QString::fromUtf8(text->v.text.text), html);
                }
                break;
            default: break;
            }
            for (unsigned i = 0; i < e.attributes.length; ++i) {
                const auto* a = static_cast<const GumboAttribute*>(e.attributes.data[i]);
                const QString name = QString::fromUtf8(a->name).toLower();
                if (name.startsWith(QLatin1String("on")))
                    fail("an event handler", html);
                if (name == QLatin1String("style"))
                    CheckStyle(QString::fromUtf8(a->value), html);
                if (name == QLatin1String("srcdoc") || name == QLatin1String("srcset") || name == QLatin1String("action")
                    || name == QLatin1String("formaction") || name == QLatin1String("data"))
                    fail("an attribute that fetches", html);
                const QString address = Scheme(a->value);
                if ((name == QLatin1String("href") || name == QLatin1String("src") || name == QLatin1String("background")
                     || name == QLatin1String("cite"))
                    && (RunsOrIsLocal(address)
                        || (!webBase && address.startsWith(QLatin1Char('/')) && !address.startsWith(QLatin1String("//")))))
                    fail("an address that runs or names this machine", html);
            }
        }
        if (children)
            for (unsigned i = 0; i < children->length; ++i)
                stack.push_back(static_cast<const GumboNode*>(children->data[i]));
    }
    gumbo_destroy_output(&options, parsed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString page = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Pictures as the mail names them: a .png travels (cid:), a .gif stays behind.
    const auto pictures = [](const QString& address, bool) -> std::optional<QString> {
        if (address.endsWith(QLatin1String(".png")))
            return QStringLiteral("cid:picture1@fuzz");
        if (address.endsWith(QLatin1String(".gif")))
            return QString();
        return std::nullopt;
    };
    const QString cleaned = zk::mail::CleanMailHtml(page, pictures);
    Check(cleaned);
    if (zk::mail::CleanMailHtml(cleaned) != cleaned)
        fail("cleaned again, it changes", cleaned);
    return 0;
}
