/*
 * Checks that the files behind the switched-on features are present before they are relied on, and
 * tidies the product page folder afterwards. The check looks in the run's support folder, logs
 * what is missing and, for several features, turns the setting off in both the CustomCD row and
 * the settings held by the run, so that later steps reading either see the same answer. The
 * tidy-up is independent of the check and works on folders on disk alone.
 */
#include "publishing/SupportFiles.h"

#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace zk::publishing {

namespace {

// The name is looked up without regard to case. A folder of that name does not count, since isFile
// is false for it.
bool supportFileExists(PublishRun& run, const QString& relative)
{
    return QFileInfo(zk::FindCaseInsensitive(QDir(run.supportFolder()).filePath(relative))).isFile();
}

// Switches a feature off in the database and in the run's settings row.
void switchOff(PublishRun& run, const QString& assignments, std::initializer_list<std::pair<const char*, QVariant>> cols)
{
    // The assignments go into the statement as text, so callers pass fixed SQL from this file; the
    // project id is bound as a parameter.
    run.db().execute(QStringLiteral("UPDATE CustomCD SET ") + assignments + QStringLiteral(" WHERE ProjectId = ?"),
                     {run.state().RunProjectId});
    // The pairs must name the same columns and values as the assignments, or the database and the
    // run's settings would disagree.
    for (const auto& c : cols)
        run.state().Settings.set(QLatin1String(c.first), c.second);
}

}  // namespace

bool chkFileIntegrity(PublishRun& run)
{
    RunState& st = run.state();
    // A reference, not a copy: what switchOff changes is seen by the flag tests further down.
    const RunSettings& s = st.Settings;
    bool ok = true;
    // One transaction spans the updates of all four features and is committed once, after the last
    // check.
    zk::Transaction tx(run.db());

    if (s.flag(QStringLiteral("ShopCart"))) {
        const QDir themeFiles(QDir(st.OutputPath).filePath(PubNames::ThemeFiles));
        const QString inTheme = zk::FindCaseInsensitive(themeFiles.filePath(QStringLiteral("addtocart.gif")));
        // The button picture may already lie in the output's theme folder. If not, it is copied
        // there from the support folder, and it counts as missing when neither place has it.
        if (!QFileInfo(inTheme).isFile()) {
            const QString installed =
                zk::FindCaseInsensitive(QDir(run.supportFolder()).filePath(QStringLiteral("addtocart.gif")));
            if (QFileInfo(installed).isFile()) {
                const QString target = themeFiles.filePath(QStringLiteral("addtocart.gif"));
                CopyPublishedFile(installed, target);
            } else {
                st.log(QStringLiteral("Image Missing - addtocart.gif (used in shopping basket feature)"));
                ok = false;
            }
        }
        // In this block it is the absence of this text file that turns the basket off; a missing
        // button picture makes the result false but leaves the setting on.
        if (!supportFileExists(run, QStringLiteral("shoppingcart.txt"))) {
            st.log(QStringLiteral("Image Missing - shoppingcart.txt (used in shopping basket feature)"));
            switchOff(run, QStringLiteral("ShopCart = 0"), {{"ShopCart", 0}});
            ok = false;
        }
        const zk::Recordset rs =
            run.db().query(QStringLiteral("SELECT SecureurlPath, Paymentprocesstype FROM [Default]"));
        const int type = rs.isEmpty() ? 0 : int(rs.number(QStringLiteral("Paymentprocesstype")));
        // Modes 1 and 2 are kept and others become 0: a stored 2 gives 2, a stored 5 gives 0, and
        // an empty table gives 0.
        st.CheckoutMode = (type == 1 || type == 2) ? type : 0;
        if (type == 1 && !rs.isEmpty() && !rs.text(QStringLiteral("SecureurlPath")).isEmpty())
            st.CheckoutScriptUrl = rs.text(QStringLiteral("SecureurlPath"));
    }

    if (s.flag(QStringLiteral("SlideShow"))) {
        // Taken as a value of its own, so clearing SlideOpt in switchOff does not alter the option
        // tested here.
        const QString opt = s.text(QStringLiteral("SlideOpt"));
        if (opt == QLatin1String("3")) {
            if (!supportFileExists(run, QStringLiteral("jsviewer.js"))) {
                st.log(QStringLiteral("File Missing - jsviewer.js (used in feature packed customizable (All in one) "
                                      "slide show)"));
                switchOff(run, QStringLiteral("SlideShow = 0, SlideOpt = ''"), {{"SlideShow", 0}, {"SlideOpt", QString()}});
                ok = false;
            }
            if (!supportFileExists(run, PubNames::ViewerBand)) {
                st.log(QStringLiteral("File Missing - spectrum.png (used in feature packed customizable (All in one) "
                                      "slide show)"));
                ok = false;
            }
        } else if (opt == QLatin1String("5") || opt == QLatin1String("6")) {
            if (!supportFileExists(run, QStringLiteral("placeholder.gif"))) {
                st.log(QStringLiteral("Missing in slide show - placeholder.gif (used in flip/Carousel slide show)"));
                ok = false;
            }
        }
    }

    if (s.flag(QStringLiteral("ImgMap"))) {
        bool missing = false;
        // Both names are tested before the feature is switched off, so the log names both if both
        // are gone and the database is updated once.
        for (const char* f : {"utilmapzoomer.js", "dragimg.gif"}) {
            if (!supportFileExists(run, QLatin1String(f))) {
                st.log(QStringLiteral("File Missing - %1 (used in magnifying view feature)").arg(QLatin1String(f)));
                missing = true;
            }
        }
        if (missing) {
            ok = false;
            switchOff(run, QStringLiteral("ImgMap = 0"), {{"ImgMap", 0}});
        }
    }

    if (s.flag(QStringLiteral("Zoomview"))) {
        const QString zoom = zk::FindCaseInsensitive(QDir(run.supportFolder()).filePath(QStringLiteral("zoom")));
        bool missing = false;
        // Without the folder the eight files are not looked for, which leaves one log line instead
        // of nine.
        if (!QFileInfo(zoom).isDir()) {
            st.log(QStringLiteral("Folder Missing - Zoom (used in zoom view feature)"));
            missing = true;
        } else {
            for (const char* f : {"hide.gif", "hide_down.gif", "mag_minus.gif", "mag_plus.gif", "move.gif",
                                  "resize.gif", "zoom.html", "zoom.js"}) {
                if (!QFileInfo(zk::FindCaseInsensitive(QDir(zoom).filePath(QLatin1String(f)))).isFile()) {
                    st.log(QStringLiteral("File Missing - %1 (used in zoom view feature)").arg(QLatin1String(f)));
                    missing = true;
                }
            }
        }
        if (missing) {
            ok = false;
            switchOff(run, QStringLiteral("Zoomview = 0"), {{"Zoomview", 0}});
        }
    }
    tx.commit();
    return ok;
}

void removeEmptyfolder(PublishRun& run)
{
    const QDir pp(run.productPagePath());
    for (const QString& f : EmptyFeatureFolders()) {
        const QString path = pp.filePath(f);
        QDir d(path);
        if (!d.exists())
            continue;
        // (Its first entry tells: a folder of a thousand pictures is not listed.)
        if (!QDirIterator(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).hasNext()) {
            // Write permission is added first because Windows refuses to remove a folder marked
            // read-only. A removal that still fails ends the clean-up with an error.
            QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner);
            if (!QDir().rmdir(path))
                zk::throwFileError(path, QStringLiteral("delete"));
        }
    }
}

}  // namespace zk::publishing
