#pragma once
// The pictures of an HTML mail that live on this machine travel with it: a
// receiver cannot open "/home/…/Garden.jpg", so each such picture becomes an
// inline part of the message and the page names it by "cid:".
//
// What travels is what the mail editor shows. The editor's view hands out
// the files of the page's own folder itself; every other local picture the
// page names (a path, a file: address, a picture inserted from elsewhere) is
// shown from a copy: read and decoded by a picture worker and encoded anew,
// so that nothing of the file but its picture reaches the page, and the mail
// takes that copy's bytes.
#include "platform/Mail.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>

namespace zk::mail {

// A picture the page names by a local address that does not go with the
// mail, and why ("it cannot be found", ...).
struct PictureLeftBehind {
    QString address;   // as the page names it
    QString reason;
};

// Where a page lies: the folder of its file and its name there (both empty
// for a page that has no file).
struct PagePlace {
    QString folder;
    QString name;
};

// A copy of a local picture, as the editor shows it and the mail takes it.
struct PictureCopy {
    QString file;          // the file it was read from
    QString address;       // the address the page names it by (written back on Save)
    QByteArray bytes;      // the copy (empty: the file gives no picture)
    QString type;          // its content type ("image/png", "image/jpeg")
    QString refusal;       // why there is no copy
    bool outside = true;   // the file lies outside the page's folder
    // The copy as a data address, which the editor's page shows.
    QString dataAddress() const;
    // The name of the copy's part in the mail: the file's, its suffix the copy's.
    QString partName() const;
};

// Reads a copy of the picture in the file `path` through the picture
// workers: JPEG for a JPEG, PNG for any other picture. Blocks until a worker
// answered: not for the window thread.
PictureCopy ReadPictureCopy(const QString& path);

// The file a local picture address of a page names ("" when none is there).
// `served`: the page's view hands the file out itself (a name relative to
// the page, within its folder); a path or file: address of a file elsewhere
// is not served.
QString ResolveLocalPicture(const QString& address, const PagePlace& place, bool* served = nullptr);

// Whether `file` lies in the folder `folder` or below it.
bool FileInFolder(const QString& file, const QString& folder);

// The files of the local pictures (an <img>'s src, a background) a page
// names that its view does not hand out itself, each once.
QStringList PicturesToCopy(const QString& html, const PagePlace& place);

// The page as the editor shows it: each local picture whose file has a copy
// in `copies` (by file) named by the copy's data address. `shown` gets each
// data address put in, with its copy and the address it replaced.
QString ShowCopies(const QString& html, const PagePlace& place, const QHash<QString, PictureCopy>& copies,
                   QHash<QString, PictureCopy>* shown);

// The page as saved: each data address of `shown` back to the address its copy stands for.
QString NameCopies(const QString& html, const QHash<QString, PictureCopy>& shown);

struct InlinedPage {
    QString html;                        // the page, its local pictures named by cid:
    QList<zk::MailAttachment> pictures;  // one inline part per picture
    QList<PictureLeftBehind> left;       // pictures that stay behind, each address once
    QStringList outside;                 // files outside the page's folder whose pictures travel
    QString refusal;                     // why the page cannot be sent ("" when it can)
};

// The page as it travels: parsed and written anew through the mail's lists
// (CleanMailHtml), its pictures named by cid:. Each <img>'s src and each
// background attribute that names a picture the editor showed is rewritten:
// a copy of `copies` (by its data address; its bytes travel), or a file of
// the page's folder named relative to the page (read through the picture
// checks; the file travels). One picture named several times, however
// spelled, is one part.
//
// A local address that does not travel means nothing to a receiver and tells
// the sender's folder names: it is taken out of the page. An <img> whose
// source stays behind is dropped (the picture is noted in `left`, with the
// reason of `refused` (by file) when there is one: "it cannot be found" for a
// name that leads to nothing, "it is not a picture file" for one that leads
// to no plain file, "it is outside the page's folder" for a name of the
// page's folder that leads out of it), as is a background that stays behind,
// whose attribute is dropped; every other local address is dropped with its
// attribute, so a link keeps its text; a local url() in a style becomes none.
// Local: a file: address, a path, a drive letter path, and a relative name
// (one beginning with "#" excepted), unless the page's <base> names a web
// address.
//
// The page is refused (`refusal` says why, nothing else is set) when its
// cleaning meets one of its bounds (see CleanMailHtml) or `stop` is set.
InlinedPage InlineLocalPictures(const QString& html, const PagePlace& place = PagePlace(),
                                const QHash<QString, PictureCopy>& copies = {},
                                const QHash<QString, QString>& refused = {},
                                const std::atomic<bool>* stop = nullptr);
// The same for a page whose pictures the editor did not show from copies.
InlinedPage InlineLocalPictures(const QString& html, const QString& pageFolder);

}  // namespace zk::mail
