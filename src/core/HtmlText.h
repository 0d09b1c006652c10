#pragma once
// Text placed in the pages, sheets and detail texts the program writes.
//
// Every catalogue text (names, codes, notes, captions typed by the user) that
// lands in HTML goes through one of these, chosen by where it lands:
//   element text or a quoted attribute  -> HtmlEscape / HtmlAttr
//   inside a JavaScript string literal  -> JsString (either quote style)
//   an href/src/action/background       -> SafeUrl, then HtmlAttr (UrlAttr does both)
// Texts that are HTML by design (product descriptions) go through SanitizeHtml,
// which keeps their markup minus scripts, event attributes and script addresses.
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <initializer_list>

namespace zk {

// & < > " ' as entities. Safe for element text and for single- or
// double-quoted attribute values.
QString HtmlEscape(const QString& text);
inline QString HtmlAttr(const QString& text) { return HtmlEscape(text); }

// The text as the inside of a JavaScript string literal ('...' or "..."):
// backslash, both quotes, CR, LF, tab, U+2028/U+2029 escaped, and "<" written
// as \x3C so "</script" can never close the surrounding script element.
QString JsString(const QString& text);

// The address when it is http(s), mailto or relative (no scheme); "" for
// anything else (javascript:, data:, vbscript:, file: with a scheme, ...).
// Control characters and blanks inside the scheme are ignored when testing it,
// as browsers do.
QString SafeUrl(const QString& url);
inline QString UrlAttr(const QString& url) { return HtmlEscape(SafeUrl(url)); }

// Where a link to a web address the user typed (the company's web address)
// goes, or "" when it is no address a link may lead to. Typed without a
// scheme it is a web address: "www.example.com", "example.com/shop",
// "localhost:8080" or "//example.com" get "http://", and a bare mail address
// ("info@example.com") gets "mailto:". An http, https or ftp address with a
// host, or a mailto address with a mail address, stays as typed. A host must
// be one that could exist: a dotted name ("example.com") or "localhost". ""
// for a text with blanks or control characters anywhere ("not available",
// "ht\x04tp://..."), a text without such a host ("n/a", "mailto:") and any
// other scheme ("javascript:..."): the caller writes the text without a link.
QString WebAddressUrl(const QString& web);

// The HTML with <script>, <iframe>, <object>, <embed> and <base> elements
// removed (content included for script), every on... attribute dropped and
// every href/src/action/formaction/background/xlink:href/style value that
// names a script address removed. Other markup is kept as typed.
QString SanitizeHtml(const QString& html);

// The page with <meta charset="utf-8"> as the first thing of its head (a head
// is opened right after <html> when the page has none, or when other markup
// stands between <html> and its <head>). A page whose first 1024 characters
// already declare a charset, or that is blank, is returned as it is.
QString DeclareUtf8(const QString& page);
// The same page as UTF-8 bytes (what a writer stores), made without a copy of
// the page text.
QByteArray DeclareUtf8Bytes(const QString& page);
// The same bytes written into `out`, which keeps its capacity: a writer of
// many pages reuses one buffer for all of them.
void DeclareUtf8Into(const QString& page, QByteArray& out);

// One stretch of a page given to DeclareUtf8Pieces: its text and, when the
// writer keeps it, the same text as UTF-8 bytes already (parts shared by many
// pages are encoded once).
struct PagePiece {
    PagePiece(QStringView text) : text(text) {}
    PagePiece(const QString& text) : text(text) {}
    PagePiece(QStringView text, QByteArrayView utf8) : text(text), utf8(utf8), encoded(true) {}
    QStringView text;
    QByteArrayView utf8;
    bool encoded = false;
};
// The page made of the pieces, one after the other, written into `out` as
// DeclareUtf8Into writes the whole page: the same bytes, with the pieces
// given as bytes copied as they are.
void DeclareUtf8Pieces(std::initializer_list<PagePiece> pieces, QByteArray& out);

// Script text with every character outside 7-bit ASCII written as a \uXXXX
// escape, so a page of any encoding reads the script alike (the program's
// scripts hold such characters only inside string literals and comments).
QString JsAsciiOnly(const QString& script);

}  // namespace zk
