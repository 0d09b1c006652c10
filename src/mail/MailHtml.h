#pragma once
// The HTML a mail carries, made safe to send: the page is parsed as a browser
// parses it (an HTML5 parser) and written anew from the parsed tree, through
// lists of the elements, attributes, address schemes and style properties a
// mail needs. Nothing else goes: no script, no event handler, no frame or
// object, no comment, no address that runs or names this machine or another
// one's shared folder. Text and attribute values are escaped as they are
// written, so what is left out can never join what follows; what is written
// parses back to the same page.
#include <QString>

#include <atomic>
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

// Whether an address names a shared folder of another computer
// ("\\host\share\a.jpg", also spelled with a slash for one of the two
// backslashes): a mail reader would open it with the reader's own
// credentials. Such an address never travels.
bool IsShareAddress(const QString& address);

// Asked for each picture address of the page (an <img>'s src, a background
// attribute), its references decoded: nullopt to judge it as written, "" to
// take the picture out (an <img> goes whole, a background attribute goes),
// else the address to write in its place.
using PictureAddressHook = std::function<std::optional<QString>(const QString& address, bool webBase)>;

// The page as it may travel. `pictures` is asked first for every picture
// address; a local address it leaves alone is taken out, as is every address
// of a scheme other than http, https, mailto and cid (and data: for a
// picture, of a picture type; tel:, sms: and ftp: for a link). A link whose
// only address is its onclick="windowOpner('...')" gets that address.
//
// The cleaning is bounded: it ends, and the page is refused ("" returned,
// `refusal` set to the sentence that says why), when the parsed page nests
// its elements more than kMaxMailNesting deep (html, head and body not
// counted), when the cleaning took more of its thread's time on a core than
// CleaningCpuBoundMs allows, when the parser needs more memory than
// CleaningMemoryBound allows, or when `stop` is set. Nothing walks the tree
// by recursion, and the parsed tree is let go of at once, not node by node,
// so no page can take the thread past its stack.
QString CleanMailHtml(const QString& html, const PictureAddressHook& pictures = {});
QString CleanMailHtml(const QString& html, const PictureAddressHook& pictures, QString* refusal,
                      const std::atomic<bool>* stop = nullptr);

// The deepest a page's elements nest in a mail.
constexpr int kMaxMailNesting = 2000;
// The time on a core the cleaning of a page of `bytes` (UTF-8) may take, in ms:
// many times what an ordinary page of that size takes.
qint64 CleaningCpuBoundMs(qint64 bytes);
// The memory the parser may take for a page of `bytes`.
qint64 CleaningMemoryBound(qint64 bytes);

// A style's declarations (a style attribute's value) through the style
// checks: the properties of the list, their values without a url() other
// than a web, cid: or picture data: address, without image-set(), @import or
// expression(). A local url() becomes none.
QString CleanStyleDeclarations(const QString& css, bool webBase);

}  // namespace zk::mail
