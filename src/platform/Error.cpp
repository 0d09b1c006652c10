#include "platform/Error.h"

#include <QDir>
#include <QFileInfo>

namespace zk {

AppError::AppError(int number, QString source, QString description)
    : m_number(number), m_source(std::move(source)), m_description(std::move(description))
{
    m_what = QStringLiteral("Error %1 (%2): %3").arg(m_number).arg(m_source, m_description).toStdString();
}

void throwRuntimeError(int number, const QString& description)
{
    throw AppError(number, kRuntimeSource, description);
}

void throwFileError(const QString& path, const QString& what)
{
    QFileInfo info(path);
    if (!info.absoluteDir().exists())
        throwRuntimeError(RuntimeError::PathNotFound, QStringLiteral("Path not found: %1 (%2)").arg(path, what));
    if (info.exists() && !info.isWritable())
        throwRuntimeError(RuntimeError::PermissionDenied, QStringLiteral("Permission denied: %1 (%2)").arg(path, what));
    if (!info.exists())
        throwRuntimeError(RuntimeError::FileNotFound, QStringLiteral("File not found: %1 (%2)").arg(path, what));
    throwRuntimeError(RuntimeError::PathFileAccess, QStringLiteral("Path/File access error: %1 (%2)").arg(path, what));
}

}  // namespace zk
