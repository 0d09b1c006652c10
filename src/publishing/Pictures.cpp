#include "publishing/Pictures.h"

#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureWorkPool.h"
#include "platform/Database.h"
#include "core/ProjectHelpers.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zk::publishing {

namespace {

bool present(const QVariant& v)
{
    return !v.isNull() && !v.toString().isEmpty();
}

// A fitted JPEG copy of `source` (never enlarged), quality 100.
bool WriteFitted(const QString& source, const QString& target, int boxWidth, int boxHeight, const QSize& size)
{
    const QSize fitted = size.isValid() ? PictureIO::FittedSize(size, boxWidth, boxHeight) : QSize();
    const QImage image = PictureIO::Decode(source, fitted);
    if (image.isNull())
        return false;
    return PictureIO::WriteJpeg(PictureIO::Flatten(image), target, 100);
}

// Re-encodes `source` at its own size as JPEG, quality 100.
bool WriteAsJpeg(const QString& source, const QString& target)
{
    const QImage image = PictureIO::Decode(source);
    if (image.isNull())
        return false;
    return PictureIO::WriteJpeg(PictureIO::Flatten(image), target, 100);
}

int ExceedsWith(bool ok, const QSize& size, int maxWidth, int maxHeight)
{
    if (!ok)
        return 2;
    return size.width() <= maxWidth && size.height() <= maxHeight ? 0 : 1;
}

}  // namespace

QString SafeProductId(const QString& idPict)
{
    return CappedNameBase(makeSafeFileName(idPict, true));
}

QString ThumbFileName(const QString& idPict, const QString& extension)
{
    return PubNames::ThumbPrefix + SafeProductId(idPict) + QLatin1Char('.')
           + (extension.isEmpty() ? QStringLiteral("jpg") : extension.toLower());
}

QString ReducedPictureName(const QString& idPict)
{
    return SafeProductId(idPict) + QStringLiteral(".jpg");
}

int ImageExceedsSize(const QString& path, int maxWidth, int maxHeight)
{
    try {
        QSize size;
        return ExceedsWith(PictureIO::ReadHeader(path, size), size, maxWidth, maxHeight);
    } catch (...) {
        ReportError(QString(), false);
        return 2;
    }
}

void RunPictureJobs(PublishRun& run, std::vector<std::function<void()>>& jobs,
                    const std::function<void(int done)>& progress)
{
    if (jobs.empty())
        return;
    QVector<PictureWorkPool::Job> poolJobs;
    poolJobs.reserve(qsizetype(jobs.size()));
    for (size_t i = 0; i < jobs.size(); ++i) {
        PictureWorkPool::Job job;
        job.work = jobs[i];
        job.finish = [&progress, i](bool) {
            if (progress)
                progress(int(i) + 1);
        };
        poolJobs.append(std::move(job));
    }
    PictureWorkPool pool(run.pictureThreads());
    pool.run(poolJobs, {}, [&run] { run.yieldAlways(); });
}

void CopyFullSizeGraphics(PublishRun& run)
{
    RunState& st = run.state();
    zk::Connection& db = run.db();
    const RunSettings& s = st.Settings;
    if (!s.flag(QStringLiteral("CreateFullPage")))
        return;
    try {
        const int imgsFrom = s.integer(QStringLiteral("Imgspickfrom"));
        const zk::Recordset rs = db.query(
            QStringLiteral("SELECT IdPict, ItemCode, ItemName, fullpglink, ImagefilePath, PictFileName FROM tblPictures "
                           "LEFT JOIN Images ON tblPictures.IdPict = Images.PictId "
                           "WHERE ProjectId = ? AND includeimage <> 0 AND Images.validimage <> 0 ORDER BY [Index]"),
            {st.RunProjectId});
        const QDir target(run.productPagePath());
        const int boxW = st.DetailBoxWidth, boxH = st.DetailBoxHeight;
        const bool fit = st.FitToScreen;

        enum class Outcome { Skipped, Copied, Missing, Failed };
        struct Item {
            QString id, code, name, fileName, source, targetCopy, targetReduced;
            QSize size;
            bool measured = false;
            Outcome outcome = Outcome::Skipped;
        };
        std::vector<Item> items;
        for (const QVariantList& row : rs.rows()) {
            const int link = row.value(3).toInt();
            if (link != 1)
                continue;
            if (imgsFrom == 1 && present(row.value(4)))
                continue;
            Item it;
            it.id = row.value(0).toString();
            it.code = row.value(1).toString();
            it.name = row.value(2).toString();
            it.fileName = row.value(5).toString();
            it.source = run.ownPicturePath(it.fileName);
            if (!it.source.isEmpty()) {
                it.targetCopy = target.filePath(it.fileName);
                it.targetReduced = target.filePath(ReducedPictureName(it.id));
                const PublishRun::Measured m = run.measurePicture(it.source);
                it.measured = m.ok;
                it.size = QSize(m.width, m.height);
            }
            items.push_back(it);
        }
        std::vector<std::function<void()>> jobs;
        for (Item& it : items) {
            jobs.push_back([&it, fit, boxW, boxH] {
                if (it.source.isEmpty() || !QFileInfo(it.source).isFile()) {
                    it.outcome = Outcome::Missing;
                    return;
                }
                if (fit) {
                    switch (ExceedsWith(it.measured, it.size, boxW, boxH)) {
                    case 1:
                        it.outcome = WriteFitted(it.source, it.targetReduced, boxW, boxH, it.size) ? Outcome::Copied
                                                                                                   : Outcome::Failed;
                        return;
                    case 2: it.outcome = Outcome::Failed; return;
                    default: break;
                    }
                }
                it.outcome = PictureIO::CopyFileSafely(it.source, it.targetCopy) ? Outcome::Copied : Outcome::Failed;
            });
        }
        int count = 0;
        zk::Transaction tx(db);
        RunPictureJobs(run, jobs, [&](int done) {
            const Item& it = items[size_t(done - 1)];
            if (it.outcome == Outcome::Copied) {
                ++count;
                run.setCount(StatusRow::FullSizeGraphics, QString::number(count) + QStringLiteral(" Copied"));
                return;
            }
            st.log(QStringLiteral("Item Image Missing ") + it.fileName + QStringLiteral(" Item Code ") + it.code
                   + QStringLiteral(" Item Name ") + it.name);
            db.execute(QStringLiteral("UPDATE tblPictures SET Flag = -1 WHERE IdPict = ?"), {it.id});
        });
        tx.commit();
        run.yieldAlways();
    } catch (...) {
        ReportError(QString(), false);
        st.log(QStringLiteral("The full-size pictures could not all be written."));
    }
}

void CreateThumbnails(PublishRun& run, int size, const QString& folder)
{
    RunState& st = run.state();
    zk::Connection& db = run.db();
    try {
        const int thumbsFrom = st.Settings.integer(QStringLiteral("Thumbspickfrom"));
        const zk::Recordset rs = db.query(
            QStringLiteral("SELECT IdPict, PictFileName, ThumbPath, AdditionalThumbPath FROM tblPictures "
                           "LEFT JOIN Images ON tblPictures.IdPict = Images.PictId "
                           "WHERE ProjectId = ? AND includeimage <> 0 AND Flag = 0 ORDER BY [Index]"),
            {st.RunProjectId});
        const QDir target(folder);
        enum class Outcome { Counted, CountedFlag, Missing, Failed };
        struct Item {
            QString id, source, special, targetName;
            QSize size;
            bool measured = false;
            bool web = false;
            Outcome outcome = Outcome::Counted;
        };
        std::vector<Item> items;
        for (const QVariantList& row : rs.rows()) {
            Item it;
            it.id = row.value(0).toString();
            if (thumbsFrom == 2 && present(row.value(2))) {
                it.web = true;
            } else if (thumbsFrom == 1 && present(row.value(3))) {
                const QString special = run.specialThumbPath(row.value(3).toString());
                if (run.isLoadable(special)) {
                    it.special = special;
                    it.targetName = ThumbFileName(it.id, PlainExtension(row.value(3).toString()));
                }
            }
            if (!it.web && it.special.isEmpty()) {
                it.source = run.ownPicturePath(row.value(1).toString());
                it.targetName = ThumbFileName(it.id);
                const PublishRun::Measured m = run.measurePicture(it.source);
                it.measured = m.ok;
                it.size = QSize(m.width, m.height);
            }
            items.push_back(it);
        }
        std::vector<std::function<void()>> jobs;
        for (Item& it : items) {
            jobs.push_back([&it, &target, size] {
                if (it.web)
                    return;
                const QString out = target.filePath(it.targetName);
                if (!it.special.isEmpty()) {
                    it.outcome = PictureIO::CopyFileSafely(it.special, out) ? Outcome::Counted : Outcome::Failed;
                    return;
                }
                if (it.source.isEmpty() || !QFileInfo(it.source).isFile()) {
                    it.outcome = Outcome::Missing;
                    return;
                }
                switch (ExceedsWith(it.measured, it.size, size, size)) {
                case 1:
                    it.outcome = WriteFitted(it.source, out, size, size, it.size) ? Outcome::Counted : Outcome::Failed;
                    return;
                case 0:
                    if (QFileInfo(it.source).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0)
                        it.outcome = WriteAsJpeg(it.source, out) ? Outcome::Counted : Outcome::Failed;
                    else
                        it.outcome = PictureIO::CopyFileSafely(it.source, out) ? Outcome::Counted : Outcome::Failed;
                    return;
                default: it.outcome = Outcome::CountedFlag; return;
                }
            });
        }
        int count = 0;
        zk::Transaction tx(db);
        RunPictureJobs(run, jobs, [&](int done) {
            const Item& it = items[size_t(done - 1)];
            if (it.outcome != Outcome::Counted)
                db.execute(QStringLiteral("UPDATE tblPictures SET Flag = -1 WHERE IdPict = ?"), {it.id});
            if (it.outcome == Outcome::Counted || it.outcome == Outcome::CountedFlag) {
                ++count;
                if (!st.ThumbnailStepDone)
                    run.setCount(StatusRow::Thumbnails, QString::number(count) + QStringLiteral(" Created"));
            }
        });
        tx.commit();
        st.ThumbnailStepDone = true;
    } catch (...) {
        ReportError(QString(), false);
        st.log(QStringLiteral("The thumbnails could not all be written."));
    }
}

QString returnThumbimgpath(PublishRun& run, const QString& Pictureid, bool forRootlevel)
{
    RunState& st = run.state();
    const zk::Recordset rs = run.db().query(
        QStringLiteral("SELECT IdPict, ThumbPath, AdditionalThumbPath FROM tblPictures WHERE IdPict = ?"), {Pictureid});
    if (rs.isEmpty())
        throw zk::AppError(3021, zk::kDatabaseSource, QStringLiteral("No product ") + Pictureid);
    const int thumbsFrom = st.Settings.integer(QStringLiteral("Thumbspickfrom"));
    const QString folder = forRootlevel ? LinkPath({PubNames::ProductPage, PubNames::ThImages}) : PubNames::ThImages;
    const QString thumbPath = rs.text(QStringLiteral("ThumbPath"));
    if (thumbsFrom == 2 && !thumbPath.isEmpty()) {
        st.ThumbFromWebAddress = 1;
        return thumbPath;
    }
    const QString additional = rs.text(QStringLiteral("AdditionalThumbPath"));
    if (thumbsFrom == 1 && !additional.isEmpty() && run.isLoadable(run.specialThumbPath(additional)))
        return LinkPath({folder, ThumbFileName(Pictureid, PlainExtension(additional))});
    return LinkPath({folder, ThumbFileName(Pictureid)});
}

}  // namespace zk::publishing
