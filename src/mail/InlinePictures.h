#pragma once
// The pictures of an HTML mail that live on this machine travel with it: a
// receiver cannot open "/home/…/Garden.jpg", so each such picture becomes an
// inline part of the message and the page names it by "cid:".
#include "platform/Mail.h"

#include <QList>
#include <QString>

namespace zk::mail {

struct InlinedPage {
    QString html;                        // the page, its local pictures named by cid:
    QList<zk::MailAttachment> pictures;  // one inline part per picture file
};

// Rewrites the src of every <img> and the background of every tag that names
// a local file (an absolute path, a file: address, or a name relative to
// `pageFolder` when one is given) holding a picture the picture checks read.
// One file named several times, however spelled, is one part. Web, data and
// cid addresses, names of anything but a picture file, and the rest of the
// page's text stay exactly as they are.
InlinedPage InlineLocalPictures(const QString& html, const QString& pageFolder = QString());

}  // namespace zk::mail
