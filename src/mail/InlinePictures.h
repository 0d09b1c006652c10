#pragma once
// The pictures of an HTML mail that live on this machine travel with it: a
// receiver cannot open "/home/…/Garden.jpg", so each such picture becomes an
// inline part of the message and the page names it by "cid:".
#include "platform/Mail.h"

#include <QList>
#include <QString>

namespace zk::mail {

// A picture the page names by a local address that does not go with the
// mail, and why ("it cannot be found", ...).
struct PictureLeftBehind {
    QString address;   // as the page names it
    QString reason;
};

struct InlinedPage {
    QString html;                        // the page, its local pictures named by cid:
    QList<zk::MailAttachment> pictures;  // one inline part per picture file
    QList<PictureLeftBehind> left;       // pictures that stay behind, each address once
};

// Rewrites the src of every <img> and the background of every tag that names
// a local file (an absolute path, a file: address, or a name relative to
// `pageFolder` when one is given) holding a picture the picture checks read.
// One file named several times, however spelled, is one part.
//
// A local address that does not travel means nothing to a receiver and tells
// the sender's folder names: it is taken out of the page. An <img> whose
// source stays behind is dropped (the picture is noted in `left`, as is a
// background that stays behind, whose attribute is dropped); every other
// address attribute naming a local file or name (a link's href, a script's or
// frame's src, ...) is dropped with its value, so a link keeps its text.
// Local: a file: address, a path, a drive letter path, and a relative name
// (one beginning with "#" excepted), unless the page's <base> names a web
// address. Web, mail, data and cid addresses and the rest of the page's text
// stay exactly as they are.
InlinedPage InlineLocalPictures(const QString& html, const QString& pageFolder = QString());

}  // namespace zk::mail
