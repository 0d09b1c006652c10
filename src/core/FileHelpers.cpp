/*
 * Gathers helpers for writing text files, splitting and cleaning names, checking e-mail addresses,
 * freezing a window's drawing, and showing dialogs or opening documents. Several of them catch
 * whatever is thrown, pass it to ReportError and return a neutral value (false, 0 or an empty
 * string), so their callers see no exception. The only state kept between calls is the window
 * whose drawing is frozen, shared by LockUpdates and UnlockUpdates.
 */
#include "core/FileHelpers.h"

#include "platform/SettingsFile.h"

#include "platform/ErrModule.h"
#include "core/HtmlText.h"
#include "platform/Error.h"
#include "platform/FileWriter.h"
#include "platform/Prompt.h"

#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>


namespace {
// A QPointer turns null when its widget is destroyed, so a later unlock does not touch a deleted
// window.
QPointer<QWidget> g_lockedWindow;

int lastSeparator(const QString& path)
{
    // lastIndexOf gives -1 for a missing separator, so the larger result is the last separator of
    // either kind, or -1 when there is none. For "a/b\c" that is max(1, 3) = 3.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

bool isAsciiLetterOrDigit(QChar c)
{
    const char16_t u = c.toUpper().unicode();
    return (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A label reads as a number: all digits, or a digit run, E or D, a digit run.
bool isNumericLabel(const QString& label)
{
    if (allDigits(label))
        return true;
    const QString up = label.toUpper();
    int e = up.indexOf(QLatin1Char('E'));
    if (e < 0)
        e = up.indexOf(QLatin1Char('D'));
    // The position must be above 0, so "E5" is not numeric, while "1E2" splits into "1" and "2"
    // and is.
    return e > 0 && allDigits(up.left(e)) && allDigits(up.mid(e + 1));
}

// The value of a numeric label as a 16-bit integer; a larger value overflows.
int labelValue(const QString& label)
{
    QString up = label.toUpper();
    up.replace(QLatin1Char('D'), QLatin1Char('E'));
    const double v = up.toDouble();
    // The range is tested on the double, before the conversion to int. Even a three-character
    // label can exceed it: "9E9" throws here, and IsValidEmail's handler reports the error and
    // refuses the address.
    if (v > 32767 || v < -32768)
        zk::throwRuntimeError(zk::RuntimeError::Overflow, QStringLiteral("Overflow"));
    return int(v);
}
}  // namespace

bool WriteTextFile(const QString& text, const QString& path)
{
    try {
        zk::WriteFileOrThrow(path, WebFileBytes(text, path));
        return true;
    } catch (...) {
        ReportError(QString(), false);
        return false;
    }
}

QByteArray WebFileBytes(const QString& text, const QString& path)
{
    // suffix() is the part after the last dot, and lower case makes "INDEX.HTM" count as a page.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        return zk::DeclareUtf8Bytes(text);
    if (suffix == QLatin1String("js"))
        return zk::JsAsciiOnly(text).toUtf8();
    return text.toUtf8();
}

QString FileNameOfPath(const QString& path)
{
    try {
        // Without a separator the index is -1, so mid(0) returns the whole path.
        return path.mid(lastSeparator(path) + 1);
    } catch (...) {
        ReportError(QString(), false);
        return QString();
    }
}

QString ParentFolderOfPath(const QString& path)
{
    try {
        const int at = lastSeparator(path);
        if (at < 0)
            return QString();   // no folder part: the neutral result, the program goes on
        // Cutting before a separator at position 0 would give an empty string, so "/file" keeps
        // its "/".
        if (at == 0)
            return path.left(1);   // the file system root
        return path.left(at);
    } catch (...) {
        ReportError(QString(), false);
        return QString();
    }
}

QString SanitizeFileName(QString& text)
{
    static const QString marks = QStringLiteral("\\/*?\"<>|,");
    QString out;
    out.reserve(text.size());
    // as_const stops the loop from detaching the shared string, which would copy it needlessly.
    for (QChar c : std::as_const(text)) {
        if (!marks.contains(c))
            out += c;
    }
    // Outer spaces only (tabs and other blanks stay, as the system's trim does).
    int start = 0;
    // Trimming follows the removal of marks, so spaces that a removed mark had shielded go too: "a
    // ?" becomes "a " and then "a".
    int end = int(out.size());
    while (start < end && out[start] == QLatin1Char(' '))
        ++start;
    while (end > start && out[end - 1] == QLatin1Char(' '))
        --end;
    text = out.mid(start, end - start);
    return text;
}

QString SanitizeKey(QString& text)
{
    // SanitizeFileName writes its result back into text, and only the returned key is folded
    // further. "My File?" leaves "My File" in the caller's variable and returns "myfile".
    QString key = SanitizeFileName(text).toLower();
    key.remove(QLatin1Char(' '));
    return key;
}

bool IsValidEmail(const QVariant& address)
{
    try {
        const QString text = address.isNull() ? QString() : address.toString();
        if (text.size() < 6)
            return false;
        // This finds the first "@"; a second one would fall into the domain and fail its character
        // test.
        const int at = text.indexOf(QLatin1Char('@'));
        if (at <= 0 || at == text.size() - 1)
            return false;
        const QString local = text.left(at);
        const QString domain = text.mid(at + 1);
        if (!domain.contains(QLatin1Char('.')))
            return false;
        for (QChar c : domain) {
            if (!isAsciiLetterOrDigit(c) && c != QLatin1Char('.') && c != QLatin1Char('-'))
                return false;
        }
        // split keeps empty parts, so a leading, trailing or doubled dot shows up as an empty
        // label and is refused below.
        const QStringList labels = domain.split(QLatin1Char('.'));
        for (const QString& l : labels) {
            if (l.isEmpty())
                return false;
        }
        // The first label alone decides between address and host name, so "123.com" is held to the
        // four-label rule and refused.
        if (isNumericLabel(labels[0])) {
            // An IP address: four numeric labels of at most 3 characters, 0..255,
            // none of the private or loop-back ranges.
            if (labels.size() != 4)
                return false;
            for (const QString& l : labels) {
                if (l.size() > 3 || l.contains(QLatin1Char('-')) || !isNumericLabel(l))
                    return false;
                const int v = labelValue(l);
                if (v < 0 || v > 255)
                    return false;
            }
            const int first = labelValue(labels[0]);
            const int second = labelValue(labels[1]);
            if (first == 10 || first == 127)
                return false;
            if (first == 172 && second >= 16 && second <= 31)
                return false;
            if (first == 192 && second == 168)
                return false;
        } else {
            // A host name: labels of at most 63 characters that neither begin
            // nor end with "-", and a top-level domain of two or more letters.
            for (const QString& l : labels) {
                if (l.size() > 63 || l.startsWith(QLatin1Char('-')) || l.endsWith(QLatin1Char('-')))
                    return false;
            }
            const QString& top = labels.last();
            if (top.size() < 2)
                return false;
            for (QChar c : top) {
                // Digits pass the first test and need the second; a hyphen already fails the
                // first.
                if (!isAsciiLetterOrDigit(c) || c.isDigit())
                    return false;
            }
        }
        // The local part: letters, digits and . _ % + -, with no empty
        // dot-separated piece.
        static const QString localMarks = QStringLiteral("._%+-");
        for (QChar c : local) {
            if (!isAsciiLetterOrDigit(c) && !localMarks.contains(c))
                return false;
        }
        if (local.startsWith(QLatin1Char('.')) || local.endsWith(QLatin1Char('.')) ||
            local.contains(QStringLiteral("..")))
            return false;
        return true;
    } catch (...) {
        ReportError(QString(), false);
        return false;
    }
}

void LockUpdates(QWidget* window)
{
    // Only one window is frozen at a time: locking another, or null, first releases the earlier
    // one. Locks do not nest, so a single UnlockUpdates releases a window however often it was
    // locked.
    if (g_lockedWindow && g_lockedWindow != window)
        g_lockedWindow->setUpdatesEnabled(true);
    g_lockedWindow = window;
    if (window)
        window->setUpdatesEnabled(false);
}

void UnlockUpdates()
{
    if (g_lockedWindow)
        g_lockedWindow->setUpdatesEnabled(true);
    g_lockedWindow = nullptr;
}

QString BrowseForFolder(QWidget* owner, const QString& prompt)
{
    // The owner is set as the prompts' parent just for this dialog and cleared after it, so later
    // prompts do not inherit it.
    zk::SetPromptParent(owner);
    const QString folder = zk::Prompts().browseFolder(prompt, QString());
    zk::SetPromptParent(nullptr);
    return folder;
}

QString OpenFileDialog(const QString& title, const QString& filter, const QString& defaultExtension)
{
    Q_UNUSED(defaultExtension);
    return zk::Prompts().openFile(title, QString(), filter).trimmed();
}

int ShellOpenFile(const QString& file, bool print, int& showCommand)
{
    try {
        if (showCommand == 0)
            showCommand = 1;
        // Above 32 on success; 2 (file not found) or 31 (no program for it) on failure.
        if (print)
            return zk::ShellPrint(file) ? 42 : (QFileInfo(file).isFile() ? 31 : 2);
        // Opening accepts folders, printing does not: a folder that fails to open gives 31, one
        // that fails to print gives 2.
        return zk::ShellOpen(file) ? 42 : (QFileInfo::exists(file) ? 31 : 2);
    } catch (...) {
        ReportError(QString(), false);
        return 0;
    }
}

bool RestrictToOwner(const QString& path)
{
    const QFileInfo info(path);
    // Links are refused before anything is changed, because setPermissions would follow the link
    // and alter its target.
    if (info.isSymLink() || !info.exists())
        return false;
    const QFileDevice::Permissions owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                           | QFileDevice::WriteUser;
    // A folder also needs the execute right, or its owner could not enter it. The call replaces
    // the whole set of permissions, so group and other rights left out of it are removed.
    if (info.isDir())
        return QFile::setPermissions(path, owner | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return QFile::setPermissions(path, owner);
}

bool IsSafeCopySource(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.isFile())
        return false;   // also refuses devices, pipes and sockets
    // canonicalFilePath resolves links, so both sides are compared as real locations. The added
    // "/" keeps "/data/docs2/x" from counting as inside "/data/docs".
    const QString real = info.canonicalFilePath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (real.isEmpty() || folder.isEmpty() || !real.startsWith(folder + QLatin1Char('/')))
        return false;   // a link that leads out of the folder it stands in
    auto inside = [&real](const QString& dir) {
        const QString canon = QFileInfo(dir).canonicalFilePath();
        // A folder that does not exist has no canonical path, so its cleaned text is used. An
        // empty base must not match, since "/" alone would be a prefix of every absolute path.
        const QString base = canon.isEmpty() ? QDir::cleanPath(dir) : canon;
        return !base.isEmpty() && (real == base || real.startsWith(base + QLatin1Char('/')));
    };
    if (inside(zk::ConfigFolder()))
        return false;
    for (const char* system : {"/etc", "/proc", "/sys", "/dev", "/run", "/boot"})
        if (inside(QString::fromLatin1(system)))
            return false;
    return true;
}
