/*
 * Takes an album or an offer to a presentation of its own kind. It clears the shared proposal
 * values, checks that the document has items and looks for an earlier presentation of the same
 * kind and document. That one is either synchronised and published again, or deleted to make room
 * for a new proposal. The project dialog gets nothing by argument, so the shared values have to be
 * filled before it opens.
 */
#include "presentations/EDocument.h"

#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "core/ExternalWindows.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "presentations/Projects.h"

#include <QApplication>

namespace {

const QString kAlbumQuestion = QStringLiteral(
    "Pesentation creation engine has detected previous instance of eAlbum of selected album. Click Yes to a rebuild "
    "eAlbum or click No to skip rebuilding.  Upon clicking Yes, Presentation Engine will update album contents and "
    "rebuild eAlbum ");
const QString kOfferQuestion = QStringLiteral(
    "There has been previous instance of eOffer creation for selected offer. Click YES to a rebuild eOffer based upon "
    "earlier presentation setting of selected offer or click NO to create eOffer based upon default presentation "
    "setting");

// One row answers the question, hence LIMIT 1. A kind other than eAlbum is looked up as an offer.
bool DocumentHasItems(int kind, const QString& documentId)
{
    if (kind == ProjectKind::EAlbum)
        return !DbConnection
                    .query(QStringLiteral("SELECT PictId FROM AlbumItem WHERE AlbumId = ? LIMIT 1"),
                           {zk::JetVal(documentId)})
                    .isEmpty();
    return !DbConnection.query(QStringLiteral("SELECT PictId FROM OfferItem WHERE OfferId = ? LIMIT 1"), {documentId})
                .isEmpty();
}

struct RestoreCursor {
    // Qt stacks override cursors, so one restore might uncover another; the loop empties the
    // stack. The object is declared outside the try block and so also covers the path through the
    // error report.
    ~RestoreCursor()
    {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }
};

}  // namespace

void CreateEDocument(QWidget* owner, int kind, const QString& proposedName, const QString& documentId)
{
    RestoreCursor restore;
    try {
        CurrentProjectType = kind;
        // Cleared before the first return, so a run that ends early leaves no proposal from a
        // previous one behind.
        NewProjectName.clear();
        NewProjectEmail.clear();
        NewProjectSourceId.clear();

        if (!DocumentHasItems(kind, documentId))
            return;

        // The join finds a presentation only when it also has its CustomCD row.
        const zk::Recordset earlier = DbConnection.query(
            QStringLiteral("SELECT IdProject, Name FROM Project, CustomCD WHERE Project.IdProject = CustomCD.Projectid "
                           "AND Catalogtype = ? AND Typeid = ? LIMIT 1"),
            {kind, documentId});
        if (!earlier.isEmpty()) {
            const QString projectId = earlier.text(QStringLiteral("IdProject"));
            const QString name = earlier.text(QStringLiteral("Name"));
            const zk::MsgResult answer = zk::MsgBox(kind == ProjectKind::EAlbum ? kAlbumQuestion : kOfferQuestion,
                                                    zk::MsgButtons::YesNoCancel, zk::MsgIcon::None);
            if (answer == zk::MsgResult::Yes) {
                // Synchronising comes first so that the publishing run works on the document's
                // present items.
                syncProjectImages(projectId, documentId, kind);
                publishProject(owner, projectId, name, 0);
                return;
            }
            // Cancel leaves here, before the deletion, so the earlier presentation stays
            // untouched.
            if (answer != zk::MsgResult::No)
                return;
            // The new presentation usually takes the earlier one's name, which the
            // project dialog refuses while that one exists: it goes whole, in one
            // transaction, before the dialog opens.
            DeletePresentation(projectId);
        }

        const QVariant email = DbConnection.scalar(QStringLiteral("SELECT Email FROM Person LIMIT 1"));
        NewProjectMode = true;
        NewProjectName = proposedName;
        NewProjectEmail = email.isNull() ? QString() : email.toString();
        NewProjectSourceId = documentId;
        CurrentProjectType = kind;
        // The entry is a function that may not be set; calling an empty one would throw.
        if (External().frmStart)
            External().frmStart();
    } catch (...) {
        ReportError(kind == ProjectKind::EAlbum ? QStringLiteral("Create_eAlbum") : QStringLiteral("Create_eOffer"),
                    false);
    }
}
