#include "publishing/ProductRules.h"

#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"

namespace zk::publishing {

namespace {

const QString kMissingAddressQuestion = QStringLiteral(
    "Your current configuration setting requires to ask you to choose rigid application of web URL link or "
    "replacement with application files upon Web URL found missing. One or more products in your current "
    "application do not have web URL assigned in respective contents area. Click Yes to allow application to "
    "create,where respective url is missing or Click No to rigidly follow the web URL link only\"");

bool present(const QVariant& v)
{
    return !v.isNull() && !v.toString().isEmpty();
}

void markUnusable(zk::Connection& db, const QString& id)
{
    db.execute(QStringLiteral("UPDATE tblPictures SET Flag = -1 WHERE IDPict = ?"), {id});
}

void setImages(zk::Connection& db, const QString& assignments, const QString& projectId, const QString& id,
               const zk::Params& values = {})
{
    zk::Params p = values;
    p << id << projectId;
    db.execute(QStringLiteral("UPDATE Images SET ") + assignments + QStringLiteral(" WHERE PictId = ? AND ProjectId = ?"), p);
}

}  // namespace

void updateIncludeitem(PublishRun& run)
{
    RunState& st = run.state();
    const RunSettings& s = st.Settings;
    zk::Connection& db = run.db();
    const QString P = st.RunProjectId;
    zk::Transaction tx(db);
    db.execute(QStringLiteral("UPDATE Images SET includeimage = 0 WHERE ProjectId = ?"), {P});
    const QString all = QStringLiteral("UPDATE Images SET includeimage = -1 WHERE ProjectId = ?");
    const QString pstyle = s.text(QStringLiteral("PStyle"));
    bool done = false;
    if (st.SingleGroupMode || pstyle == QLatin1String("1")) {
        db.execute(all, {P});
        done = true;
    } else if (pstyle == QLatin1String("0")) {
        if (s.flag(QStringLiteral("Categorywise")) || s.flag(QStringLiteral("Allimages"))) {
            db.execute(all, {P});
            done = true;
        } else if (s.flag(QStringLiteral("Collectionwise"))) {
            db.execute(QStringLiteral("UPDATE Images SET includeimage = -1 WHERE ProjectId = ? AND PictId IN "
                                      "(SELECT DISTINCT Pictid FROM tblProjectCollection WHERE ProjectId = ?)"),
                       {P, P});
            done = true;
        }
    }
    if (!done) {
        static const char* const groups[][2] = {{"Newitem", "ChkNew"},
                                                {"Hotitem", "ChkHote"},
                                                {"Specialty", "ChkSpeciality"},
                                                {"Specialoffer", "SpecialOffer"}};
        for (const auto& g : groups) {
            if (!s.flag(QLatin1String(g[0])))
                continue;
            // The column name comes from the fixed table above, never from data.
            db.execute(QStringLiteral("UPDATE Images SET includeimage = -1 WHERE ProjectId = ? AND PictId IN "
                                      "(SELECT IDPict FROM tblPictures WHERE %1 <> 0)")
                           .arg(QLatin1String(g[1])),
                       {P});
        }
        const int gateway = s.integer(QStringLiteral("Gatewaypagetype"));
        if (gateway == 1 || gateway == 2) {
            // A pick counts for the presentation it was made for.
            db.execute(QStringLiteral("UPDATE Images SET includeimage = -1 WHERE ProjectId = ? AND PictId IN "
                                      "(SELECT Pictid FROM tblProjectgatewaypgimgs WHERE Projectid = ?)"),
                       {P, P});
        }
    }
    tx.commit();
}

void ValidateThumbnails(PublishRun& run)
{
    RunState& st = run.state();
    zk::Connection& db = run.db();
    const QString P = st.RunProjectId;
    const int thumbsFrom = st.Settings.integer(QStringLiteral("Thumbspickfrom"));
    const zk::Recordset rs = db.query(
        QStringLiteral("SELECT IdPict, PictFileName, AdditionalThumbPath FROM tblPictures "
                       "LEFT JOIN Images ON tblPictures.IdPict = Images.PictId "
                       "WHERE ProjectId = ? AND Flag = 0 AND includeimage <> 0 ORDER BY [Index]"),
        {P});
    // Every header this check and the rules after it read, read at once.
    QStringList pictures;
    for (const QVariantList& row : rs.rows()) {
        const QString name = row.value(1).toString();
        if (IsPlainFileName(name))   // (the loop below logs the names it skips)
            pictures << run.ownPicturePath(name);
        const QString special = row.value(2).toString();
        if (thumbsFrom == 1 && IsPlainFileName(special))
            pictures << run.specialThumbPath(special);
    }
    run.measureAhead(pictures);
    zk::Transaction tx(db);
    int count = 0;
    for (const QVariantList& row : rs.rows()) {
        const QString id = row.value(0).toString();
        try {
            const QString own = run.ownPicturePath(row.value(1).toString());
            bool valid = run.isLoadable(own);
            if (valid && thumbsFrom == 1 && present(row.value(2))
                && !run.isLoadable(run.specialThumbPath(row.value(2).toString())))
                valid = false;
            setImages(db, QStringLiteral("validimage = ?"), P, id, {valid ? -1 : 0});
            ++count;
            run.setCount(StatusRow::Validating, QString::number(count) + QStringLiteral(" Validated"));
        } catch (...) {
            ReportError(QString(), false);
            markUnusable(db, id);
        }
        run.yieldNow();
    }
    tx.commit();
}

int FunchkWebrRules(PublishRun& run, const QString& webAddress, const QString& ownPicturePath)
{
    Q_UNUSED(webAddress);
    RunState& st = run.state();
    int setting = FullPageLinkSetting;
    if (setting == 2) {
        if (!st.MissingAddressQuestionAsked) {
            st.MissingAddressAnswer = zk::MsgBox(kMissingAddressQuestion, zk::MsgButtons::YesNo,
                                                 zk::MsgIcon::Information) == zk::MsgResult::Yes;
            st.MissingAddressQuestionAsked = true;
        }
        setting = st.MissingAddressAnswer ? 1 : 0;
    }
    if (setting == 0)
        return 1;
    return run.isLoadable(ownPicturePath) ? 0 : 4;
}

int funFullpageSystemfollowlink(int imgsPickFrom, bool ownLoadable, int webRuleCode)
{
    if (imgsPickFrom == 0)
        return ownLoadable ? 1 : 0;
    switch (webRuleCode) {
    case 0: return 1;
    case 1: return 2;
    default: return 0;
    }
}

void FunSetPeramittersThumb(PublishRun& run, const QString& projectId)
{
    RunState& st = run.state();
    zk::Connection& db = run.db();
    const QString& P = projectId;
    const int thumbsFrom = st.Settings.integer(QStringLiteral("Thumbspickfrom"));
    const int imgsFrom = st.Settings.integer(QStringLiteral("Imgspickfrom"));
    const zk::Recordset rs = db.query(
        QStringLiteral("SELECT tblPictures.ImagefilePath, tblPictures.ThumbPath, tblPictures.IDPict, "
                       "tblPictures.PictFileName, tblPictures.AdditionalThumbPath FROM tblPictures "
                       "LEFT JOIN Images ON tblPictures.IdPict = Images.PictId "
                       "WHERE ProjectId = ? AND Flag = 0 AND includeimage <> 0 ORDER BY [Index]"),
        {P});
    zk::Transaction tx(db);
    for (const QVariantList& row : rs.rows()) {
        const QString id = row.value(2).toString();
        const QString own = run.ownPicturePath(row.value(3).toString());
        bool pictureRule = true;
        auto ownThumb = [&] {
            if (run.isLoadable(own)) {
                setImages(db, QStringLiteral("Thumbrule = 1, validimage = -1"), P, id);
            } else {
                setImages(db, QStringLiteral("Thumbrule = 0, validimage = 0"), P, id);
                markUnusable(db, id);
                pictureRule = false;
            }
        };
        switch (thumbsFrom) {
        case 0: ownThumb(); break;
        case 1:
            if (!present(row.value(4)))
                ownThumb();
            else if (run.isLoadable(run.specialThumbPath(row.value(4).toString())))
                setImages(db, QStringLiteral("Thumbrule = 1, validimage = -1"), P, id);
            else
                setImages(db, QStringLiteral("Thumbrule = 0, validimage = 0"), P, id);
            break;
        case 2:
            if (present(row.value(1))) {
                setImages(db, QStringLiteral("Thumbrule = 2"), P, id);
            } else {
                switch (FunchkWebrRules(run, QString(), own)) {
                case 0: setImages(db, QStringLiteral("Thumbrule = 1, validimage = -1"), P, id); break;
                case 1: setImages(db, QStringLiteral("Thumbrule = 0"), P, id); break;
                default:
                    setImages(db, QStringLiteral("Thumbrule = 0, validimage = 0"), P, id);
                    markUnusable(db, id);
                    pictureRule = false;
                    break;
                }
            }
            break;
        default: break;
        }
        if (!pictureRule)
            continue;
        if (imgsFrom == 0) {
            if (run.isLoadable(own)) {
                setImages(db, QStringLiteral("Imagerule = 1, validimage = -1"), P, id);
            } else {
                setImages(db, QStringLiteral("Imagerule = 0, validimage = 0"), P, id);
                markUnusable(db, id);
            }
        } else if (imgsFrom == 1) {
            if (present(row.value(0))) {
                setImages(db, QStringLiteral("Imagerule = 2"), P, id);
            } else {
                switch (FunchkWebrRules(run, QString(), own)) {
                case 0: setImages(db, QStringLiteral("Imagerule = 1, validimage = -1"), P, id); break;
                case 1: setImages(db, QStringLiteral("Imagerule = 0"), P, id); break;
                default:
                    setImages(db, QStringLiteral("Imagerule = 0, validimage = 0"), P, id);
                    markUnusable(db, id);
                    break;
                }
            }
        }
    }
    tx.commit();
}

void SetFullPageLinkRules(PublishRun& run, const QString& projectId)
{
    RunState& st = run.state();
    zk::Connection& db = run.db();
    const QString& P = projectId;
    const RunSettings& s = st.Settings;
    zk::Transaction tx(db);
    if (!s.flag(QStringLiteral("CreateFullPage"))) {
        db.execute(QStringLiteral("UPDATE Images SET fullpglink = 0, fullpgpath = '' WHERE ProjectId = ?"), {P});
        tx.commit();
        return;
    }
    const int fullFrom = s.integer(QStringLiteral("Fullpgpickfrom"));
    const int imgsFrom = s.integer(QStringLiteral("Imgspickfrom"));
    const zk::Recordset rs = db.query(
        QStringLiteral("SELECT tblPictures.ProductFullPageDetail, tblPictures.ImagefilePath, tblPictures.IDPict, "
                       "tblPictures.PictFileName FROM tblPictures "
                       "LEFT JOIN Images ON tblPictures.IdPict = Images.PictId "
                       "WHERE ProjectId = ? AND Flag = 0 ORDER BY [Index]"),
        {P});
    for (const QVariantList& row : rs.rows()) {
        const QString id = row.value(2).toString();
        auto ownPage = [&] {
            setImages(db, QStringLiteral("fullpglink = 1, fullpgpath = ?"), P, id, {id + QStringLiteral(".htm")});
        };
        auto noLink = [&] { setImages(db, QStringLiteral("fullpglink = 0, fullpgpath = ''"), P, id); };
        auto fallback = [&] {
            if (present(row.value(1))) {
                ownPage();
                return;
            }
            const QString own = run.ownPicturePath(row.value(3).toString());
            const bool loadable = run.isLoadable(own);
            const int code = imgsFrom == 0 ? 0 : FunchkWebrRules(run, QString(), own);
            switch (funFullpageSystemfollowlink(imgsFrom, loadable, code)) {
            case 1: ownPage(); break;
            case 0: noLink(); markUnusable(db, id); break;
            default: noLink(); break;
            }
        };
        if (fullFrom == 1) {
            if (present(row.value(0))) {
                setImages(db, QStringLiteral("fullpglink = 2, fullpgpath = ?"), P, id, {row.value(0).toString()});
            } else {
                int setting = FullPageLinkSetting;
                if (setting == 2) {
                    if (!st.MissingAddressQuestionAsked) {
                        st.MissingAddressAnswer = zk::MsgBox(kMissingAddressQuestion, zk::MsgButtons::YesNo,
                                                             zk::MsgIcon::Information) == zk::MsgResult::Yes;
                        st.MissingAddressQuestionAsked = true;
                    }
                    setting = st.MissingAddressAnswer ? 1 : 0;
                }
                if (setting == 0)
                    noLink();
                else
                    fallback();
            }
        } else if (fullFrom == 0) {
            if (imgsFrom != 1)
                ownPage();
            else
                fallback();
        }
    }
    tx.commit();
}

bool FinalRuleUsable(int thumbRule, int fullpgLink, int imageRule, bool validImage, bool& unchanged)
{
    unchanged = false;
    if (thumbRule == 0)
        return false;
    if (thumbRule == 1) {
        if ((fullpgLink == 0 || fullpgLink == 2) && validImage)
            return true;
        if (fullpgLink == 1 && (imageRule == 1 || imageRule == 2) && validImage)
            return true;
        return false;
    }
    if (thumbRule == 2) {
        if (fullpgLink == 0 || fullpgLink == 2)
            return true;
        if (fullpgLink == 1)
            return imageRule == 2 || (imageRule == 1 && validImage);
    }
    unchanged = true;
    return false;
}

void setFinalrule(PublishRun& run)
{
    zk::Connection& db = run.db();
    const zk::Recordset rs = db.query(
        QStringLiteral("SELECT fullpglink, Thumbrule, Imagerule, tblPictures.IdPict, validimage FROM tblPictures "
                       "INNER JOIN Images ON tblPictures.IDPict = Images.PictId WHERE ProjectId = ?"),
        {run.state().RunProjectId});
    zk::Transaction tx(db);
    for (const QVariantList& row : rs.rows()) {
        bool unchanged = false;
        const bool usable = FinalRuleUsable(row.value(1).toInt(), row.value(0).toInt(), row.value(2).toInt(),
                                            row.value(4).toInt() != 0, unchanged);
        if (unchanged)
            continue;
        db.execute(QStringLiteral("UPDATE tblPictures SET Flag = ? WHERE IdPict = ?"),
                   {usable ? 0 : -1, row.value(3).toString()});
    }
    tx.commit();
}

void setRules(PublishRun& run)
{
    FunSetPeramittersThumb(run, run.state().RunProjectId);
    SetFullPageLinkRules(run, run.state().RunProjectId);
    setFinalrule(run);
}

bool chkValidimgcount(PublishRun& run)
{
    const zk::Recordset rs = run.db().query(
        QStringLiteral("SELECT IdPict FROM tblPictures LEFT JOIN Images ON tblPictures.IdPict = Images.PictId "
                       "WHERE ProjectId = ? AND includeimage <> 0 AND Flag = 0 LIMIT 1"),
        {run.state().RunProjectId});
    return !rs.isEmpty();
}

}  // namespace zk::publishing
