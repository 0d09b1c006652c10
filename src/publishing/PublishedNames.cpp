#include "publishing/PublishedNames.h"

namespace zk::publishing {

QStringList EmptyFeatureFolders()
{
    using namespace PubNames;
    return {MapView,
            ZoomView,
            Closeout + QLatin1Char('/') + CloseoutFullSize,
            Closeout,
            ExternalFiles,
            Annexures,
            SlideShowImages,
            SlideShowThumbs,
            PersonalInfo,
            ShoppingCart};
}

QString LinkPath(std::initializer_list<QString> parts)
{
    QString out;
    for (const QString& p : parts) {
        if (p.isEmpty())
            continue;
        if (!out.isEmpty() && !out.endsWith(QLatin1Char('/')))
            out += QLatin1Char('/');
        out += p;
    }
    return out;
}

bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.trimmed().isEmpty())
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32
            || c.unicode() == 127)
            return false;
    }
    return true;
}

QString PlainExtension(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString last = path.mid(cut + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString ext = last.mid(dot + 1);
    if (!IsPlainFileName(ext))
        return QString();
    return ext;
}

}  // namespace zk::publishing
