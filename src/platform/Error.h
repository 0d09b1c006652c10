#pragma once
// The one error type that crosses the platform layer: the number, source and
// description that the error reporter works from. Database-engine numbers
// (3022, 3200, 3261, ...) and run-time numbers (53 file not found,
// 70 permission denied, 75 path/file access, 76 path not found, 61 disk full, ...).
#include <QString>
#include <exception>
#include <string>

namespace zk {

class AppError : public std::exception {
public:
    AppError(int number, QString source, QString description);

    int number() const noexcept { return m_number; }
    const QString& source() const noexcept { return m_source; }
    const QString& description() const noexcept { return m_description; }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    int m_number;
    QString m_source;
    QString m_description;
    std::string m_what;
};

// Run-time error numbers used by the layer.
namespace RuntimeError {
constexpr int InvalidProcedureCall = 5;
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int SubscriptOutOfRange = 9;
constexpr int TypeMismatch = 13;
constexpr int BadFileName = 52;
constexpr int FileNotFound = 53;
constexpr int FileAlreadyOpen = 55;
constexpr int FileAlreadyExists = 58;
constexpr int DiskFull = 61;
constexpr int PermissionDenied = 70;
constexpr int PathFileAccess = 75;
constexpr int PathNotFound = 76;
constexpr int InvalidPicture = 481;
}  // namespace RuntimeError

// Source names carried by errors.
inline const QString kRuntimeSource = QStringLiteral("ZomeleKalto");
inline const QString kDatabaseSource = QStringLiteral("Microsoft JET Database Engine");

[[noreturn]] void throwRuntimeError(int number, const QString& description);

// Maps a failed file-system operation on `path` to the run-time number the
// reporter knows (53, 70, 75, 76, 61) and throws it.
[[noreturn]] void throwFileError(const QString& path, const QString& what);

}  // namespace zk
