#pragma once
// The spreadsheet program's error reporter.
//
// A workbook run goes on past a failing step, so its failures are gathered and
// shown together in one box when the run ends (ShowSheetErrors), never one box
// per cell. The classes of the main program's reporter decide what is kept:
// error 9 and class "u" are passed over; the database engine's numbers keep
// the main program's wording; a number outside the run-time table shows its
// own description. The errors 13, 424 and -2147188160, class "t", and the
// classes that close the only window ("f", 3112) end the run: the reporter
// records "Unable to Create presentetion." or the message and throws
// ProgramEnd, which the run catches.
//
//     SheetStep([&] { sheet.setColumnWidth(1, 19); });   // a failure is kept, the next step runs
#include "platform/ProgramEnd.h"

#include <QString>
#include <QStringList>

#include <utility>

namespace zk { class AppError; }

// Keeps the error in flight (call inside a catch block).
void SheetReportError(const QString& label);
void SheetReportError(const zk::AppError& error, const QString& label);
// Keeps a message of the program's own.
void SheetReportMessage(const QString& message);

// The messages kept so far, in order.
QStringList PendingSheetErrors();
void ClearSheetErrors();
// Shows the kept messages in one critical box titled "Zomel! eKalto" (nothing
// when there are none) and forgets them.
void ShowSheetErrors();

// Runs one step under the trap: a failure is kept and the caller goes on.
template <class F>
bool SheetStep(F&& step)
{
    try {
        std::forward<F>(step)();
        return true;
    } catch (const ProgramEnd&) {
        throw;
    } catch (...) {
        SheetReportError(QString());
        return false;
    }
}
