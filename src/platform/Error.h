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

// Throws the run-time error of a failed file-system operation `what` on
// `path`, with the system's reason ("Read-only file system", "Permission
// denied", "No space left on device", ...) and the number the reporter
// knows: 53 file not found, 76 path not found (a folder on the way is missing
// or is a file), 70 permission denied (read-only file system included), 61
// disk full, 58 file already exists (when the caller says so), else 75.
// Call it right after the failed operation: the reason is taken from the
// system's error number where that is one that a look at the file system
// cannot see (a full disk, ...), and otherwise from what the file system
// shows now about `path` and the folders above it. An operation that only
// reads ("read ...", "find ...") is judged by the readability of `path`, any
// other by whether it and its folder could be written.
[[noreturn]] void throwFileError(const QString& path, const QString& what);
// The same with the system's error number of the failed call (errno) known.
[[noreturn]] void throwFileError(const QString& path, const QString& what, int systemError);

}  // namespace zk
