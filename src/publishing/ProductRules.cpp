#include "publishing/ProductRules.h"

#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "imaging/PicturePipeline.h"
#include "platform/Error.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <exception>
#include <vector>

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

// A list of product ids as one bound value (a JSON array) for
// "IN (SELECT value FROM json_each(?))".
QString idList(const QStringList& ids)
{
    QJsonArray list;
    for (const QString& id : ids)
        list.append(id);
    return QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
}

// The outcomes of a rule, products grouped by the values they get, so that
// each group is written with one statement however many products it holds.
// A product given values twice keeps the last, as with a statement per row.
class ProductGroups {
public:
    void set(const QString& id, const zk::Params& values)
    {
        const auto at = m_groupOf.constFind(id);
        if (at != m_groupOf.constEnd()) {
            if (m_groups[at.value()].values == values)
                return;
            m_groups[at.value()].ids.removeOne(id);
        }
        qsizetype g = 0;
        while (g < m_groups.size() && m_groups[g].values != values)
            ++g;
        if (g == m_groups.size())
            m_groups.append({values, {}});
        m_groups[g].ids << id;
        m_groupOf.insert(id, g);
    }
    // Calls write(values, ids as one bound value) for every group.
    template <class Write> void forEach(Write write) const
    {
        for (const Group& group : m_groups) {
            if (!group.ids.isEmpty())
                write(group.values, idList(group.ids));
        }
    }

private:
    struct Group {
        zk::Params values;
        QStringList ids;
    };
    QList<Group> m_groups;
    QHash<QString, qsizetype> m_groupOf;
};

// A picture no worker read: no verdict on it, so no rule may mark its
// product. The rules stop there, before the step writes anything, and the
// run ends failed with this reason (said once, as the run says how it ended).
class UnansweredPicture : public zk::AppError {
public:
    explicit UnansweredPicture(const QString& reason = NoPictureAnswerReason())
        : zk::AppError(zk::RuntimeError::InvalidProcedureCall, QStringLiteral("ProductRules"),
                       QStringLiteral("the products' pictures could not be checked, so none was marked: %1.")
                           .arg(reason))
    {
    }
};

// Whether the picture at `path` can be used; throws UnansweredPicture when no
// worker read it, or when its refusal cannot be trusted (the workers do not
// read the program's own sound picture). A picture whose reading met a limit
// cannot be used in this run, but is no verdict either: its product is not
// marked (see markUnlessTooCostly).
bool loadable(PublishRun& run, const QString& path)
{
    if (path.isEmpty())
        return false;
    const PublishRun::Measured m = run.measurePicture(path);
    if (m.unanswered)
        throw UnansweredPicture();
    // A picture read and refused marks its product only when the workers
    // read the program's own sound picture.
    QString reason;
    if (!m.ok && !m.tooCostly && !m.notRead && m.stamp.valid && !run.pictureVerdictsHold(&reason))
        throw UnansweredPicture(reason);
    return m.ok;
}

// Adds the product to those marked unusable, unless its own picture met a
// limit when it was read, or could not be read here: no verdict on it, it is
// left out of this run but kept as it is (the log says so, with the cause).
void markUnlessTooCostly(PublishRun& run, QStringList& marks, const QString& id, const QString& own)
{
    if (own.isEmpty())
        marks << id;
    else if (const PublishRun::Measured m = run.measurePicture(own); !m.tooCostly && !m.notRead)
        marks << id;
}

// Marks the listed products unusable.
void markAllUnusable(zk::Connection& db, const QStringList& ids)
{
    if (!ids.isEmpty())
        db.execute(QStringLiteral("UPDATE tblPictures SET Flag = -1 WHERE IdPict IN (SELECT value FROM json_each(?))"),
                   {idList(ids)});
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
    QStringList own;   // (in the picture step's order)
    for (const QVariantList& row : rs.rows()) {
        const QString name = row.value(1).toString();
        if (IsPlainFileName(name))
            own << run.ownPicturePath(name);
    }
    // The first pictures' headers first, so that their picture work starts
    // while the rest are measured.
    run.measureAhead(own.mid(0, run.earlyPictureCount()));
    run.startEarlyPictures(own);
    run.measureAhead(pictures);
    // Each product is checked in its turn; the outcomes go in with one
    // statement, and then each product is counted, or (should its check have
    // failed) reported and marked, in its turn.
    struct Checked {
        QString id;
        bool valid = false;
        std::exception_ptr failure;
    };
    std::vector<Checked> checked;
    checked.reserve(size_t(rs.rows().size()));
    for (const QVariantList& row : rs.rows()) {
        Checked c;
        c.id = row.value(0).toString();
        try {
            const QString own = run.ownPicturePath(row.value(1).toString());
            c.valid = loadable(run, own);
            if (c.valid && thumbsFrom == 1 && present(row.value(2))
                && !loadable(run, run.specialThumbPath(row.value(2).toString())))
                c.valid = false;
        } catch (const UnansweredPicture&) {
            throw;
        } catch (...) {
            c.failure = std::current_exception();
        }
        checked.push_back(std::move(c));
        run.yieldNow();
    }
    zk::Transaction tx(db);
    ProductGroups valid;
    for (const Checked& c : checked) {
        if (!c.failure)
            valid.set(c.id, {c.valid ? -1 : 0});
    }
    try {
        valid.forEach([&](const zk::Params& values, const QString& ids) {
            db.execute(QStringLiteral("UPDATE Images SET validimage = ? WHERE ProjectId = ? AND PictId IN "
                                      "(SELECT value FROM json_each(?))"),
                       {values.value(0), P, ids});
        });
    } catch (...) {
        // Refused as a whole: each product on its own, so that only those
        // the database refuses fail.
        for (Checked& c : checked) {
            if (c.failure)
                continue;
            try {
                setImages(db, QStringLiteral("validimage = ?"), P, c.id, {c.valid ? -1 : 0});
            } catch (...) {
                c.failure = std::current_exception();
            }
        }
    }
    int count = 0;
    for (const Checked& c : checked) {
        if (c.failure) {
            try {
                std::rethrow_exception(c.failure);
            } catch (...) {
                ReportError(QString(), false);
                markUnusable(db, c.id);
            }
        } else {
            ++count;
            run.setCount(StatusRow::Validating, QString::number(count) + QStringLiteral(" Validated"));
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
    return loadable(run, ownPicturePath) ? 0 : 4;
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
    // Each product's outcome in its turn (the missing-address question comes
    // at the first product that needs it); then all are written at once.
    ProductGroups rules;   // Thumbrule, Imagerule, validimage
    QStringList marks;
    for (const QVariantList& row : rs.rows()) {
        const QString id = row.value(2).toString();
        const QString own = run.ownPicturePath(row.value(3).toString());
        QVariant thumbRule, imageRule, valid;   // null: left as it is
        bool pictureRule = true;
        auto ownThumb = [&] {
            if (loadable(run, own)) {
                thumbRule = 1;
                valid = -1;
            } else {
                thumbRule = 0;
                valid = 0;
                markUnlessTooCostly(run, marks, id, own);
                pictureRule = false;
            }
        };
        switch (thumbsFrom) {
        case 0: ownThumb(); break;
        case 1:
            if (!present(row.value(4))) {
                ownThumb();
            } else if (loadable(run, run.specialThumbPath(row.value(4).toString()))) {
                thumbRule = 1;
                valid = -1;
            } else {
                thumbRule = 0;
                valid = 0;
            }
            break;
        case 2:
            if (present(row.value(1))) {
                thumbRule = 2;
            } else {
                switch (FunchkWebrRules(run, QString(), own)) {
                case 0: thumbRule = 1; valid = -1; break;
                case 1: thumbRule = 0; break;
                default:
                    thumbRule = 0;
                    valid = 0;
                    markUnlessTooCostly(run, marks, id, own);
                    pictureRule = false;
                    break;
                }
            }
            break;
        default: break;
        }
        if (pictureRule && imgsFrom == 0) {
            if (loadable(run, own)) {
                imageRule = 1;
                valid = -1;
            } else {
                imageRule = 0;
                valid = 0;
                markUnlessTooCostly(run, marks, id, own);
            }
        } else if (pictureRule && imgsFrom == 1) {
            if (present(row.value(0))) {
                imageRule = 2;
            } else {
                switch (FunchkWebrRules(run, QString(), own)) {
                case 0: imageRule = 1; valid = -1; break;
                case 1: imageRule = 0; break;
                default:
                    imageRule = 0;
                    valid = 0;
                    markUnlessTooCostly(run, marks, id, own);
                    break;
                }
            }
        }
        if (!thumbRule.isNull() || !imageRule.isNull() || !valid.isNull())
            rules.set(id, {thumbRule, imageRule, valid});
    }
    zk::Transaction tx(db);
    rules.forEach([&](const zk::Params& values, const QString& ids) {
        db.execute(QStringLiteral("UPDATE Images SET Thumbrule = coalesce(?, Thumbrule), Imagerule = coalesce(?, Imagerule), "
                                  "validimage = coalesce(?, validimage) WHERE ProjectId = ? AND PictId IN "
                                  "(SELECT value FROM json_each(?))"),
                   {values.value(0), values.value(1), values.value(2), P, ids});
    });
    markAllUnusable(db, marks);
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
    // The link a product gets: 0 none, 1 its own page, 2 its web page.
    ProductGroups links;
    QStringList marks;
    for (const QVariantList& row : rs.rows()) {
        const QString id = row.value(2).toString();
        auto ownPage = [&] { links.set(id, {1}); };
        auto noLink = [&] { links.set(id, {0}); };
        auto fallback = [&] {
            if (present(row.value(1))) {
                ownPage();
                return;
            }
            const QString own = run.ownPicturePath(row.value(3).toString());
            const bool ownLoadable = loadable(run, own);
            const int code = imgsFrom == 0 ? 0 : FunchkWebrRules(run, QString(), own);
            switch (funFullpageSystemfollowlink(imgsFrom, ownLoadable, code)) {
            case 1: ownPage(); break;
            case 0: noLink(); markUnlessTooCostly(run, marks, id, own); break;
            default: noLink(); break;
            }
        };
        if (fullFrom == 1) {
            if (present(row.value(0))) {
                links.set(id, {2});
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
    links.forEach([&](const zk::Params& values, const QString& ids) {
        // The own page is named after the product's id, the web page is its
        // ProductFullPageDetail: both as the product row holds them.
        QString assignments;
        switch (values.value(0).toInt()) {
        case 1:
            assignments = QStringLiteral("fullpglink = 1, fullpgpath = "
                                         "(SELECT IDPict FROM tblPictures WHERE IDPict = Images.PictId) || '.htm'");
            break;
        case 2:
            assignments = QStringLiteral("fullpglink = 2, fullpgpath = "
                                         "(SELECT ProductFullPageDetail FROM tblPictures WHERE IDPict = Images.PictId)");
            break;
        default: assignments = QStringLiteral("fullpglink = 0, fullpgpath = ''"); break;
        }
        db.execute(QStringLiteral("UPDATE Images SET ") + assignments
                       + QStringLiteral(" WHERE ProjectId = ? AND PictId IN (SELECT value FROM json_each(?))"),
                   {P, ids});
    });
    markAllUnusable(db, marks);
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
    ProductGroups flags;
    for (const QVariantList& row : rs.rows()) {
        bool unchanged = false;
        const bool usable = FinalRuleUsable(row.value(1).toInt(), row.value(0).toInt(), row.value(2).toInt(),
                                            row.value(4).toInt() != 0, unchanged);
        if (!unchanged)
            flags.set(row.value(3).toString(), {usable ? 0 : -1});
    }
    zk::Transaction tx(db);
    flags.forEach([&](const zk::Params& values, const QString& ids) {
        // (A mark already as it should be is not written again.)
        db.execute(QStringLiteral("UPDATE tblPictures SET Flag = ? WHERE IdPict IN (SELECT value FROM json_each(?)) "
                                  "AND Flag IS NOT ?"),
                   {values.value(0), ids, values.value(0)});
    });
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
