#include "presentations/WizardLogic.h"

#include "core/SharedState.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "platform/Database.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace Wizard {

// ---------------------------------------------------------------------------
// Alt-text tokens

const QStringList& ShortAltItems()
{
    static const QStringList items{QStringLiteral("Category + Code"), QStringLiteral("Category + Name"),
                                   QStringLiteral("User Defined")};
    return items;
}

const QStringList& LongAltItems()
{
    static const QStringList items{QStringLiteral("Category"),        QStringLiteral("Code"),
                                   QStringLiteral("Name"),            QStringLiteral("Category + Code"),
                                   QStringLiteral("Category + Name"), QStringLiteral("User Defined")};
    return items;
}

// ---------------------------------------------------------------------------
// Font format text

QString FontFormatDescription(const QString& stored)
{
    const qsizetype caret = stored.indexOf(u'^');
    return caret < 0 ? stored : stored.mid(caret + 1);
}

QString FontFace(const QString& name)
{
    return name.contains(u' ') ? QLatin1Char('\'') + name + QLatin1Char('\'') : name;
}

QString BuildFontFormat(const QString& bodyHtml, const QString& fontName, const QString& size, const QString& color,
                        bool bold)
{
    QString text = bodyHtml.toLower();
    text.remove(QStringLiteral("<p>"));
    text.remove(QStringLiteral("</p>"));
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    while (text.startsWith(u' '))
        text.remove(0, 1);
    while (text.endsWith(u' '))
        text.chop(1);

    const QString face = FontFace(fontName);
    QString markup;
    if (text == QLatin1String("quisp")) {
        markup = QStringLiteral("<font color=#000000 face=") + face + QStringLiteral(">quisp</font>");
    } else if (text.contains(QLatin1String("font")) && !text.contains(QLatin1String("color"))) {
        const qsizetype p = text.indexOf(QLatin1String("font")) + 1;   // 1-based position
        markup = text.left(p + 4) + QStringLiteral(" color=#000000 ") + text.mid(p + 3);
    } else if (text.contains(QLatin1String("font"))) {
        markup = text;
    } else {
        markup = QStringLiteral("<font color=#000000 face=") + face + QStringLiteral(">") + text +
                 QStringLiteral("</font>");
    }
    QString description = QStringLiteral("Name=") + fontName + QStringLiteral(" size=") + size +
                          QStringLiteral(" color=") + color;
    if (bold)
        description += QStringLiteral(" Bold=True");
    if (markup.isEmpty() || description.isEmpty())
        return QString();
    return markup + QLatin1Char('^') + description;
}

int HtmlFontSize(qreal points)
{
    static const qreal limits[] = {9, 11, 13, 16, 21, 30};   // 8pt 1, 10pt 2, 12pt 3, 14pt 4, 18pt 5, 24pt 6, 36pt 7
    int size = 1;
    for (qreal limit : limits) {
        if (points < limit)
            break;
        ++size;
    }
    return size;
}

QString FontChoiceBody(const QFont& font, const QColor& color)
{
    QString open = QStringLiteral("<font face=") + FontFace(font.family()) + QStringLiteral(" size=") +
                   QString::number(HtmlFontSize(font.pointSizeF())) + QStringLiteral(" color=") +
                   color.name(QColor::HexRgb) + QLatin1Char('>');
    QString close = QStringLiteral("</font>");
    const auto wrap = [&](bool on, const char* tag) {
        if (!on)
            return;
        open += QStringLiteral("<%1>").arg(QLatin1String(tag));
        close.prepend(QStringLiteral("</%1>").arg(QLatin1String(tag)));
    };
    wrap(font.bold(), "strong");
    wrap(font.italic(), "em");
    wrap(font.underline(), "u");
    return open + QStringLiteral("Quisp") + close;
}

QString FontFormatFromChoice(const QFont& font, const QColor& color)
{
    if (font.family().isEmpty())
        return QString();
    const QString size = QString::number(font.pointSizeF() > 0 ? font.pointSizeF() : font.pointSize());
    return BuildFontFormat(FontChoiceBody(font, color), font.family(), size, color.name(QColor::HexRgb).toUpper(),
                           font.bold());
}

// ---------------------------------------------------------------------------
// Colour dialog

int PickerOptionsWord(const PickerChoices& c)
{
    int word = 0x1000;
    if (c.border3D)
        word |= 0x1;
    word += 2 * int(c.noPalette) + 4 * int(c.noWeb) + 8 * int(c.noSystem);
    if (c.noAutoSelect)
        word |= 0x10;
    switch (c.webSort) {
    case 0: word |= 0x20; break;
    case 1: word |= 0x40; break;
    case 3: word |= 0x80; break;
    default: break;   // by lightness
    }
    if (c.negativeSystem)
        word |= 0x100;
    if (c.extraSystem)
        word |= 0x200;
    if (c.replacePalette)
        word |= 0x400;
    if (c.lockedChoice)
        word |= int(0xFFFF8000u);
    return word;
}

QVariantList CustomColorList(bool noCustom, bool webSafe, bool useFile, const QList<int>& webPalette,
                             const QByteArray& fileBytes)
{
    if (noCustom || webSafe || useFile)
        return {QVariant::fromValue(webSafe ? webPalette : QList<int>()), useFile ? fileBytes : QByteArray()};
    return {int(0x80000000u), 0x00FF901E, 0x000B86B8, 0x0087B8DE};
}

bool ReadPaletteFile(const QString& path, QByteArray& bytes, QString& error)
{
    bytes.clear();
    if (path.isEmpty()) {
        error = QStringLiteral("No file was chosen.");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return false;
    }
    bytes = file.read(qint64(MaxPaletteColors) * 4);
    if (bytes.isEmpty()) {
        error = QStringLiteral("The file is empty.");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Thumbnails

int CustomThumbSize(const QString& projectId, int kind)
{
    static const QString usable =
        QStringLiteral(" and coalesce(p.Flag, 0) = 0 and trim(coalesce(p.AdditionalThumbPath, '')) <> ''");
    zk::Recordset rs;
    if (kind >= 2 && kind <= 4) {
        const QVariant typeId =
            DbConnection.scalar(QStringLiteral("select Typeid from Project where IdProject = ?"), {projectId});
        QString sql;
        QVariant source = typeId.toString();
        if (kind == 2)
            sql = QStringLiteral("select p.AdditionalThumbPath from OfferItem o inner join tblPictures p on p.IDPict = "
                                 "o.PictId inner join Images i on i.PictId = o.PictId where o.OfferId = ?");
        else if (kind == 3)
            sql = QStringLiteral("select p.AdditionalThumbPath from SupplierOfferItem o inner join tblPictures p on "
                                 "p.IDPict = o.PictId inner join Images i on i.PictId = o.PictId where o.OfferId = ?");
        else {
            sql = QStringLiteral("select p.AdditionalThumbPath from AlbumItem o inner join tblPictures p on p.IDPict = "
                                 "o.PictId inner join Images i on i.PictId = o.PictId where o.AlbumId = ?");
            source = typeId.toString().trimmed().toLongLong();
        }
        rs = DbConnection.query(sql + usable, {source});
    } else {
        rs = DbConnection.query(QStringLiteral("select p.AdditionalThumbPath from tblPictures p inner join Images i on "
                                               "p.IDPict = i.PictId where i.ProjectId = ?") +
                                    usable,
                                {projectId});
    }
    const QString folder = QDir(DataFolderPath).filePath(DataNames::Thumbnails + QLatin1Char('/') +
                                                         DataNames::SpecialThumbnails);
    QSet<QString> seen;
    int height = 0, width = 0;
    for (const auto& row : rs.rows()) {
        const QString name = row.value(0).toString().trimmed();
        if (seen.contains(name) || !zk::IsSafeFileName(name))
            continue;
        seen.insert(name);
        // Measured through the picture checks: a refused picture counts for nothing.
        QSize size;
        if (!PictureClient::ReadHeader(zk::FindCaseInsensitive(QDir(folder).filePath(name)), size))
            continue;
        height = qMax(height, size.height());
        width = qMax(width, size.width());
    }
    return qMax(height, width);
}

// ---------------------------------------------------------------------------
// Product order

void ProductOrder::load(const QList<ProductRow>& rows)
{
    m_all.clear();
    int n = 1;
    for (ProductRow r : rows) {
        r.name = r.name.trimmed();
        r.pictId = r.pictId.trimmed();
        r.catId = r.catId.trimmed();
        r.loadNo = n++;
        m_all.append(r);
    }
    m_filter = QStringLiteral("Root");
    rebuildShown();
}

QList<ProductRow> ProductOrder::ReadProjectProducts(const QString& projectId)
{
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("select i.PictId, p.ItemCode, p.ItemName, i.[Index], p.CatId from tblPictures p inner join "
                       "Images i on p.IDPict = i.PictId where i.ProjectId = ? order by i.[Index]"),
        {projectId});
    QList<ProductRow> rows;
    for (const auto& r : rs.rows())
        rows.append({r.value(2).toString(), 0, r.value(0).toString(), r.value(4).toString()});
    return rows;
}

void ProductOrder::setFilter(const QString& categoryTag)
{
    m_filter = categoryTag;
    rebuildShown();
}

void ProductOrder::rebuildShown()
{
    m_shown.clear();
    const bool all = m_filter == QLatin1String("Root");
    for (int i = 0; i < m_all.size(); ++i)
        if (all || m_all.at(i).catId == m_filter)
            m_shown.append(i);
}

int ProductOrder::move(int shownRow, bool up)
{
    const int other = up ? shownRow - 1 : shownRow + 1;
    if (shownRow < 0 || shownRow >= m_shown.size() || other < 0 || other >= m_shown.size())
        return -1;
    ProductRow& a = m_all[m_shown.at(shownRow)];
    ProductRow& b = m_all[m_shown.at(other)];
    std::swap(a.name, b.name);
    std::swap(a.pictId, b.pictId);
    std::swap(a.catId, b.catId);
    return other;
}

void UpdateIndexno(const QString& projectId, const QList<ProductRow>& rows)
{
    zk::Transaction tx(DbConnection);
    const QString sql = QStringLiteral("update Images set [Index] = ? where PictId = ? and ProjectId = ?");
    for (int i = 0; i < rows.size(); ++i)
        DbConnection.execute(sql, {i + 1, rows.at(i).pictId, projectId});
    tx.commit();
}

void SequenceByDate(const QString& projectId, bool descending)
{
    zk::Transaction tx(DbConnection);
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("select p.ItemName, i.PictId, p.CatId from Images i inner join tblPictures p on i.PictId = "
                       "p.IDPict where i.ProjectId = ? order by p.DateInDB ") +
            (descending ? QStringLiteral("desc") : QString()),
        {projectId});
    int n = 1;
    for (const auto& r : rs.rows())
        DbConnection.execute(QStringLiteral("update Images set [Index] = ? where PictId = ? and ProjectId = ?"),
                             {n++, r.value(1), projectId});
    tx.commit();
}

void RemoveProjectProducts(const QString& projectId, const QStringList& pictIds)
{
    zk::Transaction tx(DbConnection);
    for (const QString& id : pictIds) {
        DbConnection.execute(QStringLiteral("delete from Images where PictId = ? and ProjectId = ?"), {id, projectId});
        DbConnection.execute(QStringLiteral("delete from tblProjectCollection where Pictid = ? and ProjectId = ?"),
                             {id, projectId});
    }
    tx.commit();
}

bool CategoryHasProjectProducts(const QString& projectId, const QString& categoryId)
{
    return DbConnection
        .scalar(QStringLiteral("select count(*) from tblPictures p inner join Images i on p.IDPict = i.PictId "
                               "where i.ProjectId = ? and p.CatId = ?"),
                {projectId, categoryId})
        .toInt() > 0;
}

// ---------------------------------------------------------------------------
// Special collections

QStringList ProjectCollectionIds(const QString& projectId)
{
    QStringList ids;
    for (const auto& r : DbConnection
                             .query(QStringLiteral("select distinct c.CollectionId as idcat from tblProjectCollection c "
                                                   "inner join Images i on c.Pictid = i.PictId where c.ProjectId = ?"),
                                    {projectId})
                             .rows())
        ids.append(r.value(0).toString());
    return ids;
}

QList<QPair<QString, QString>> CollectionItems(const QString& collectionId, const QString& projectId)
{
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("select distinct tblPictures.IDPict, tblPictures.ItemCode, tblPictures.ItemName from "
                       "(tblCollection inner join (tblPictures inner join tblCollectionProduct on tblPictures.IDPict = "
                       "tblCollectionProduct.IDPict) on tblCollection.IDCat = tblCollectionProduct.IDCat) inner join "
                       "tblProjectCollection on tblPictures.IDPict = tblProjectCollection.Pictid where "
                       "tblCollection.IDCat = ? and tblProjectCollection.ProjectId = ?"),
        {collectionId, projectId});
    QList<QPair<QString, QString>> items;
    for (const auto& r : rs.rows())
        items.append({r.value(2).toString().trimmed(), r.value(0).toString().trimmed()});
    return items;
}

void RemoveCollectionItems(const QString& projectId, const QString& collectionId, const QStringList& pictIds)
{
    zk::Transaction tx(DbConnection);
    for (const QString& id : pictIds)
        DbConnection.execute(
            QStringLiteral("delete from tblProjectCollection where Pictid = ? and CollectionId = ? and ProjectId = ?"),
            {id, collectionId, projectId});
    tx.commit();
}

bool CollectionHasProjectItems(const QString& collectionId, const QString& projectId)
{
    return DbConnection
        .scalar(QStringLiteral("select count(*) from tblPictures where IDPict in (select Pictid from "
                               "tblProjectCollection where CollectionId = ? and ProjectId = ?)"),
                {collectionId, projectId})
        .toInt() > 0;
}

// ---------------------------------------------------------------------------
// Background pictures

QString BackgroundFolder()
{
    return zk::ProgramPath(QStringLiteral("bgimages"));
}

QString RelocateBackground(const QString& stored)
{
    if (stored.isEmpty() || QFileInfo::exists(stored))
        return stored;
    QString unified = stored;
    unified.replace(u'\\', u'/');
    const QStringList parts = unified.split(u'/', Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts.at(parts.size() - 2).compare(QLatin1String("bgimages"), Qt::CaseInsensitive) != 0)
        return stored;
    const QString name = parts.last();
    if (!zk::IsSafeFileName(name))
        return stored;
    const QString ours = zk::FindCaseInsensitive(QDir(BackgroundFolder()).filePath(name));
    return QFileInfo::exists(ours) ? ours : stored;
}

}  // namespace Wizard
