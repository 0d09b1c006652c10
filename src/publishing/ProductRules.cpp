#include "publishing/ProductRules.h"

#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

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

// The per-product outcomes of a rule, written with one statement each: the
// products go in as one bound JSON array, so that a thousand products cost
// what one does. A product listed twice takes its last values, as it would
// have with one statement per row.
class ProductValues {
public:
    // One value per column for the product `id`; a null value leaves that
    // column as it is.
    void set(const QString& id, const QJsonArray& values)
    {
        QJsonArray row{id};
        for (const QJsonValue& v : values)
            row.append(v);
        const auto it = m_at.constFind(id);
        if (it != m_at.constEnd()) {
            m_rows[it.value()] = row;
        } else {
            m_at.insert(id, m_rows.size());
            m_rows.append(row);
        }
    }
    bool isEmpty() const { return m_rows.isEmpty(); }
    QString json() const { return QString::fromUtf8(QJsonDocument(m_rows).toJson(QJsonDocument::Compact)); }

private:
    QJsonArray m_rows;
    QHash<QString, qsizetype> m_at;
};

// The picked columns of the JSON rows: "json_extract(value, '$[1]') AS v1, ...".
QString pickColumns(int count)
{
    QString pick = QStringLiteral("json_extract(value, '$[0]') AS id");
    for (int i = 1; i <= count; ++i)
        pick += QStringLiteral(", json_extract(value, '$[%1]') AS v%1").arg(i);
    return pick;
}

// Writes `values` (one value per column of `columns`, which are names from
// the callers' own texts, never from data) into the project's Images rows.
void setImagesOf(zk::Connection& db, const QString& projectId, const QStringList& columns, const ProductValues& values)
{
    if (values.isEmpty())
        return;
    QString assignments;
    for (int i = 0; i < columns.size(); ++i) {
        if (i > 0)
            assignments += QStringLiteral(", ");
        assignments += QStringLiteral("%1 = coalesce(u.v%2, %1)").arg(columns[i]).arg(i + 1);
    }
    db.execute(QStringLiteral("UPDATE Images SET ") + assignments + QStringLiteral(" FROM (SELECT ")
                   + pickColumns(int(columns.size()))
                   + QStringLiteral(" FROM json_each(?)) AS u WHERE Images.ProjectId = ? AND Images.PictId = u.id"),
               {values.json(), projectId});
}

// Marks the listed products unusable.
void markAllUnusable(zk::Connection& db, const QStringList& ids)
{
    if (ids.isEmpty())
        return;
    QJsonArray list;
    for (const QString& id : ids)
        list.append(id);
    db.execute(QStringLiteral("UPDATE tblPictures SET Flag = -1 WHERE IdPict IN (SELECT value FROM json_each(?))"),
               {QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact))});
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
            c.valid = run.isLoadable(own);
            if (c.valid && thumbsFrom == 1 && present(row.value(2))
                && !run.isLoadable(run.specialThumbPath(row.value(2).toString())))
                c.valid = false;
        } catch (...) {
            c.failure = std::current_exception();
        }
        checked.push_back(std::move(c));
        run.yieldNow();
    }
    zk::Transaction tx(db);
    ProductValues valid;
    for (const Checked& c : checked) {
        if (!c.failure)
            valid.set(c.id, {c.valid ? -1 : 0});
    }
    try {
        setImagesOf(db, P, {QStringLiteral("validimage")}, valid);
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
    // Each product's outcome in its turn (the missing-address question comes
    // at the first product that needs it); then all are written at once.
    ProductValues rules;   // Thumbrule, Imagerule, validimage
    QStringList marks;
    for (const QVariantList& row : rs.rows()) {
        const QString id = row.value(2).toString();
        const QString own = run.ownPicturePath(row.value(3).toString());
        QJsonValue thumbRule, imageRule, valid;   // null: left as it is
        bool pictureRule = true;
        auto ownThumb = [&] {
            if (run.isLoadable(own)) {
                thumbRule = 1;
                valid = -1;
            } else {
                thumbRule = 0;
                valid = 0;
                marks << id;
                pictureRule = false;
            }
        };
        switch (thumbsFrom) {
        case 0: ownThumb(); break;
        case 1:
            if (!present(row.value(4))) {
                ownThumb();
            } else if (run.isLoadable(run.specialThumbPath(row.value(4).toString()))) {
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
                    marks << id;
                    pictureRule = false;
                    break;
                }
            }
            break;
        default: break;
        }
        if (pictureRule && imgsFrom == 0) {
            if (run.isLoadable(own)) {
                imageRule = 1;
                valid = -1;
            } else {
                imageRule = 0;
                valid = 0;
                marks << id;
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
                    marks << id;
                    break;
                }
            }
        }
        if (!thumbRule.isNull() || !imageRule.isNull() || !valid.isNull())
            rules.set(id, {thumbRule, imageRule, valid});
    }
    zk::Transaction tx(db);
    setImagesOf(db, P, {QStringLiteral("Thumbrule"), QStringLiteral("Imagerule"), QStringLiteral("validimage")}, rules);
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
    ProductValues links;   // fullpglink, fullpgpath
    QStringList marks;
    for (const QVariantList& row : rs.rows()) {
        const QString id = row.value(2).toString();
        auto ownPage = [&] { links.set(id, {1, id + QStringLiteral(".htm")}); };
        auto noLink = [&] { links.set(id, {0, QString()}); };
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
            case 0: noLink(); marks << id; break;
            default: noLink(); break;
            }
        };
        if (fullFrom == 1) {
            if (present(row.value(0))) {
                links.set(id, {2, row.value(0).toString()});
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
    setImagesOf(db, P, {QStringLiteral("fullpglink"), QStringLiteral("fullpgpath")}, links);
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
    ProductValues flags;
    for (const QVariantList& row : rs.rows()) {
        bool unchanged = false;
        const bool usable = FinalRuleUsable(row.value(1).toInt(), row.value(0).toInt(), row.value(2).toInt(),
                                            row.value(4).toInt() != 0, unchanged);
        if (!unchanged)
            flags.set(row.value(3).toString(), {usable ? 0 : -1});
    }
    if (flags.isEmpty())
        return;
    zk::Transaction tx(db);
    db.execute(QStringLiteral("UPDATE tblPictures SET Flag = u.v1 FROM (SELECT ") + pickColumns(1)
                   + QStringLiteral(" FROM json_each(?)) AS u WHERE tblPictures.IdPict = u.id"),
               {flags.json()});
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
