/*
 * Sorts the failures of a workbook run into those to ignore, those to keep and those that end the
 * run, and shows the kept ones together at the end. The catch-block form of SheetReportError finds
 * out the type of the error in flight and passes an AppError to the other form, which decides by
 * number and class. Kept messages collect in one list shared by the whole program until
 * ShowSheetErrors or ClearSheetErrors empties it.
 */
#include "spreadsheet/SheetErrors.h"

#include "platform/ErrModule.h"
#include "platform/Error.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace {

QStringList kept;
const QString kEndMessage = QStringLiteral("Unable to Create presentetion.");
constexpr int kMaxLines = 25;

void keep(const QString& message)
{
    if (!message.trimmed().isEmpty())
        kept.append(message);
}

}  // namespace

void SheetReportError(const zk::AppError& error, const QString& label)
{
    Q_UNUSED(label);
    // Override cursors stack, so one restore might leave a wait cursor showing. This runs before
    // the sorting, hence for ignored errors too.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    const int n = error.number();
    if (n == zk::RuntimeError::SubscriptOutOfRange)
        return;
    if (n == -2147188160 || n == zk::RuntimeError::TypeMismatch || n == 424) {
        keep(kEndMessage);
        throw ProgramEnd{1};
    }
    const QString cls = ErrorClassOf(n);
    if (cls == QLatin1String("e")) {
        keep(EngineErrorMessage(error));
        // The message is kept before the throw, so it can still be shown after the run has ended.
        if (n == 3112)
            throw ProgramEnd{1};
        return;
    }
    QString errorClass, message;
    LookupRuntimeError(n, errorClass, message);
    if (errorClass == QLatin1String("u"))
        return;
    if (errorClass == QLatin1String("x")) {
        keep(error.description().isEmpty() ? QStringLiteral("Error %1").arg(n) : error.description());
        return;
    }
    keep(message);
    if (errorClass == QLatin1String("t") || errorClass == QLatin1String("f"))
        throw ProgramEnd{1};
}

void SheetReportError(const QString& label)
{
    try {
        // Rethrows the current exception to sort it by type. With no exception in flight this
        // would terminate the program.
        throw;
    } catch (const zk::AppError& e) {
        SheetReportError(e, label);
    } catch (const ProgramEnd&) {
        // The end of the run is a signal and not a failure: it passes on without a message.
        throw;
    } catch (const std::exception& e) {
        keep(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        keep(QStringLiteral("Unknown error"));
    }
}

void SheetReportMessage(const QString& message)
{
    keep(message);
}

QStringList PendingSheetErrors()
{
    return kept;
}

void ClearSheetErrors()
{
    kept.clear();
}

// Messages appear in the order of their first occurrence. Three equal ones give one line ending in
// "(3 times)", and 27 different ones give 25 lines and "... and 2 more."
void ShowSheetErrors()
{
    if (kept.isEmpty())
        return;
    // Repeated messages are shown once with their count.
    QStringList lines;
    QList<int> counts;
    for (const QString& m : std::as_const(kept)) {
        const int at = int(lines.indexOf(m));
        if (at >= 0) {
            ++counts[at];
        } else {
            lines.append(m);
            counts.append(1);
        }
    }
    QStringList shown;
    for (int i = 0; i < lines.size() && i < kMaxLines; ++i)
        shown << (counts[i] > 1 ? QStringLiteral("%1 (%2 times)").arg(lines[i]).arg(counts[i]) : lines[i]);
    if (lines.size() > kMaxLines)
        shown << QStringLiteral("... and %1 more.").arg(lines.size() - kMaxLines);
    // Emptied before the box opens, so a message kept while it is showing is not lost but waits
    // for the next call.
    kept.clear();
    zk::MsgBox(shown.join(QLatin1Char('\n')), zk::MsgButtons::OK, zk::MsgIcon::Critical, zk::kAppTitle);
}
