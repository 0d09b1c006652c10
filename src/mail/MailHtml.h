#pragma once
// The HTML a mail carries, made safe to send: the page is parsed as a browser
// parses it (an HTML5 parser) and written anew from the parsed tree, through
// lists of the elements, attributes, address schemes and style properties a
// mail needs. Nothing else goes: no script, no event handler, no frame or
// object, no comment, no address that runs or names this machine. Text and
// attribute values are escaped as they are written, so what is left out can
// never join what follows; what is written parses back to the same page.
#include <QString>

#include <functional>
#include <optional>

namespace zk::mail {

// The scheme of an address, lower case ("" for a path or a relative name).
QString SchemeOf(const QString& address);

// Whether an address names something on this machine (a file: address, a
// path, a drive letter path) or a name relative to the page (one beginning
// with "#" excepted) when the page's base is no web address: an address a
// receiver cannot follow.
bool IsLocalAddress(const QString& address, bool webBase);

// Asked for each picture address of the page (an <img>'s src, a background
// attribute), its references decoded: nullopt to judge it as written, "" to
// take the picture out (an <img> goes whole, a background attribute goes),
// else the address to write in its place.
using PictureAddressHook = std::function<std::optional<QString>(const QString& address, bool webBase)>;

// The page as it may travel. `pictures` is asked first for every picture
// address; a local address it leaves alone is taken out, as is every address
// of a scheme other than http, https, mailto and cid (and data: for a
// picture, of a picture type).
QString CleanMailHtml(const QString& html, const PictureAddressHook& pictures = {});

// Whether the page nests its elements deeper than a mail is sent with (the
// parser's work grows with the square of the depth: a page of a hundred
// thousand nested elements would hold the program for minutes). Counted from
// the tags as written, elements whose end tag may be left out not counted.
constexpr int kMaxMailNesting = 2000;
bool NestsTooDeep(const QString& html);

// A style's declarations (a style attribute's value) through the style
// checks: the properties of the list, their values without a url() other
// than a web, cid: or picture data: address, without image-set(), @import or
// expression(). A local url() becomes none.
QString CleanStyleDeclarations(const QString& css, bool webBase);

}  // namespace zk::mail
