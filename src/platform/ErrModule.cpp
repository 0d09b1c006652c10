/*
 * Turns an error number into a reaction: nothing, a message, a message plus a closed window, or a
 * message plus the end of the program. ReportError unpacks the exception in flight and hands
 * numbered errors to its overload, which tries the engine table first, then the 3000 to 3999
 * range, then the run-time table; other exceptions get a generic message. Three replaceable hooks,
 * shared as file-level pointers, connect this to the main window and to program end. Without a
 * hook, the caption is dropped, a Qt window is closed, or the process exits at once.
 */
#include "platform/ErrModule.h"

#include "platform/ProgramEnd.h"
#include "platform/Error.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>

#include <cstdlib>

namespace {
// The hooks are plain function pointers without a lock, so install them on the thread that reports
// errors. Null means not installed, and each use tests for it.
ModeCaptionSink g_modeSink = nullptr;
UnloadLastWindowHook g_unloadHook = nullptr;
EndProgramHook g_endHook = nullptr;

// Database-engine numbers with their own text and the marker from which the
// engine's description is appended (empty: nothing appended).
struct EngineText {
    int number;
    const char* text;
    // Searched in the error's description; the tail kept starts with the marker itself.
    const char* marker;
};

// Being listed here decides more than the wording: ReportError and ErrorClassOf both test
// membership first, so a number in this table never reaches the run-time table.
const EngineText kEngineTexts[] = {
    {3006, "Database ", "is"},
    {3008, "The Table ", "is"},
    {3009, "You tried to lock table  ", "while"},
    {3028, "Can 't start your application As The Security information is missing or opened exclusively by another user.", ""},
    {3033, "You don 't have the necessary permissions to use the ", "object"},
    {3107, "Record(s) can't be added; no insert permission", ""},
    {3108, "Record(s) can't be edited; no update permission", ""},
    {3109, "Record(s) can't be deleted; no delete permission", ""},
    {3110, "Couldn't read definitions; no read definitions permission for table or query", ""},
    {3111, "Couldn't create; no modify design permission for table or query", ""},
    {3112, "Record(s) can't be read; no read permission", ""},
    {3189, "Table ", "is"},
    {3196, "The Database ", "is"},
    {3200, "The record cannot be deleted or changed because table ", "includes"},
    {3201, "You can't add or change a record because a related record is required", ""},
    {3202, "", ""},
    {3211, "The database engine couldn't lock table ", "because"},
    {3212, "Couldn't lock table ", ";"},
    {3261, "Table ", "is"},
    {3329, "Record in table ", "was"},
    {3330, "Record in table ", "is"},
    {3343, "", ""},
    {3396, "Unable to perform this operation because record is required in other Modules", ""},
    {3413, "Can't perform cascading operation on table ", "because"},
    {3418, "Can't open ", "."},
};

struct RuntimeText {
    int number;
    // Selects the reaction in ReportError. A new letter needs a branch there, otherwise its errors
    // pass without a message.
    char cls;
    const char* text;
};

const RuntimeText kRuntimeTexts[] = {
    // "t": message, then the program ends.
    {5, 't', "Invalid procedure call or argument"},
    {7, 't', "Out of memory"},
    {18, 't', "User interrupt occurred"},
    {28, 't', "Out of stack space"},
    {47, 't', "Too many DLL application clients"},
    {48, 't', "Error in loading DLL"},
    {49, 't', "Bad DLL calling convention"},
    {51, 't', "Internal error"},
    {67, 't', "Too many files"},
    {442, 't', "Connection to type library or object library for remote process has been lost. Press OK for dialog to remove reference."},
    {448, 't', "Named argument not found"},
    {452, 't', "Invalid ordinal"},
    {453, 't', "Specified DLL function not found"},
    // "i": message only.
    {6, 'i', "Overflow"},
    {10, 'i', "This array is fixed or temporarily locked"},
    {11, 'i', "Division by zero"},
    {13, 'i', "Type mismatch"},
    {14, 'i', "Out of string space"},
    {16, 'i', "Expression too complex"},
    {52, 'i', "Bad file name or number"},
    {62, 'i', "Input past end of file"},
    {93, 'i', "Invalid pattern string"},
    {438, 'i', "Object doesn't support this property or method"},
    {450, 'i', "Wrong number of arguments or invalid property assignment"},
    {457, 'i', "This key is already associated with an element of this collection"},
    {458, 'i', "Variable uses an Automation type not supported in this program"},
    {459, 'i', "Object or class does not support the set of events"},
    {460, 'i', "Invalid clipboard format"},
    {481, 'i', "Invalid picture"},
    {744, 'i', "Search text not found"},
    {746, 'i', "Replacements too long"},
    // "f": message, then the window loaded last is unloaded.
    {59, 'f', "Bad record length"},
    {63, 'f', "Bad record number"},
    {96, 'f', "Unable to sink events of object because the object is already firing events to the maximum number of event receivers that it supports"},
    {97, 'f', "Can not call friend function on object which is not an instance of defining class"},
    {322, 'f', "Can't create necessary temporary file"},
    {325, 'f', "Invalid format in resource file"},
    {380, 'f', "Invalid property value"},
    {381, 'f', "Invalid property array index"},
    {382, 'f', "Set not supported at runtime"},
    {383, 'f', "Set not supported (read-only property)"},
    {385, 'f', "Need property array index"},
    {387, 'f', "Set not permitted"},
    {393, 'f', "Get not supported at runtime"},
    {394, 'f', "Get not supported (write-only property)"},
    {422, 'f', "Property not found"},
    {423, 'f', "Property or method not found"},
    {424, 'f', "Object required"},
    {429, 'f', "ActiveX component can't create object"},
    {430, 'f', "Class doesn't support Automation"},
    {432, 'f', "File name or class name not found during Automation operation"},
    {440, 'f', "Automation error"},
    {443, 'f', "Automation object does not have a default value"},
    {445, 'f', "Object doesn't support this action"},
    {446, 'f', "Object doesn't support named arguments"},
    {447, 'f', "Object doesn't support current locale setting"},
    {449, 'f', "Argument not optional"},
    {451, 'f', "Object not a collection"},
    {454, 'f', "Code resource not found"},
    {455, 'f', "Code resource lock error"},
    // "u": silent.
    {17, 'u', ""}, {53, 'u', ""}, {54, 'u', ""}, {55, 'u', ""}, {57, 'u', ""}, {58, 'u', ""},
    {61, 'u', ""}, {68, 'u', ""}, {70, 'u', ""}, {71, 'u', ""}, {74, 'u', ""}, {75, 'u', ""},
    {76, 'u', ""}, {321, 'u', ""}, {482, 'u', ""}, {735, 'u', ""},
};

const EngineText* findEngineText(int number)
{
    for (const EngineText& e : kEngineTexts) {
        if (e.number == number)
            return &e;
    }
    // Null is an ordinary answer: callers use it to tell listed engine numbers from all others.
    return nullptr;
}

// The window loaded last: the main window's list when it installed its hook,
// else the active modal window, else the active window.
void unloadLastWindow()
{
    // An installed hook replaces the Qt fallback entirely; the two never both run.
    if (g_unloadHook) {
        g_unloadHook();
        return;
    }
    // A modal window comes first because it blocks input to the windows beneath it.
    QWidget* w = QApplication::activeModalWidget();
    if (!w)
        w = QApplication::activeWindow();
    // There may be no active window at all, and then nothing is closed. close() sends a close
    // event, which the window can still refuse.
    if (w)
        w->close();
}
}  // namespace

void SetModeCaptionSink(ModeCaptionSink sink) { g_modeSink = sink; }
void SetUnloadLastWindowHook(UnloadLastWindowHook hook) { g_unloadHook = hook; }
void SetEndProgramHook(EndProgramHook hook) { g_endHook = hook; }

// Can return to its caller when a hook is installed, so code after a call must not rely on the
// process being gone.
void EndProgramNow(int exitCode)
{
    if (g_endHook) {
        g_endHook(exitCode);
        return;
    }
    // _Exit skips static destructors and atexit handlers and need not flush open streams; whatever
    // must be saved has to be saved before this point.
    std::_Exit(exitCode);
}

void SetModeCaption(const QString& text)
{
    // A failing sink is reported here and not passed on, so a caption problem doesn't interrupt
    // the caller. ProgramEnd is the exception: ReportError rethrows it and it leaves this
    // function.
    try {
        if (g_modeSink)
            g_modeSink(text);
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Writes both outputs on every path, so callers may pass used strings. An empty message doesn't
// mean the number is unknown, since "u" rows have none either; only class "x" says that.
void LookupRuntimeError(int number, QString& errorClass, QString& message)
{
    for (const RuntimeText& r : kRuntimeTexts) {
        if (r.number == number) {
            errorClass = QString(QLatin1Char(r.cls));
            message = QString::fromLatin1(r.text);
            return;
        }
    }
    errorClass = QStringLiteral("x");
    message.clear();
}

QString EngineErrorMessage(const zk::AppError& error)
{
    const EngineText* e = findEngineText(error.number());
    if (!e)
        return QString();
    // This text stands alone, without the number and source header.
    if (error.number() == 3396)
        return QString::fromLatin1(e->text);
    QString msg = QStringLiteral("Error Number -%1\n%2-").arg(error.number()).arg(error.source());
    // Its table text is empty, so the engine's full description follows the header.
    if (error.number() == 3343)
        return msg + error.description();
    msg += QString::fromLatin1(e->text);
    const QString marker = QString::fromLatin1(e->marker);
    if (!marker.isEmpty()) {
        // The first match counts. For 3261 with the description "Table 'Orders' is locked", the
        // tail is "is locked" and the message ends in "Table is locked".
        const int at = error.description().indexOf(marker, 0, Qt::CaseSensitive);
        // Without the marker the whole description follows, so nothing is lost.
        msg += at >= 0 ? error.description().mid(at) : error.description();
    }
    return msg;
}

void ReportError(const zk::AppError& error, const QString& label, bool silent)
{
    Q_UNUSED(label);
    // Override cursors form a stack, so one restore could leave an outer wait cursor in place.
    // This runs before the silent test, so even a silent error gives the pointer back.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    const int number = error.number();
    // With silent set, the later effects are skipped too: no window is closed and the program
    // doesn't end, even for a class "t" number.
    if (number == 9 || silent || number == 0)
        return;
    if (findEngineText(number)) {
        zk::MsgBox(EngineErrorMessage(error), zk::MsgButtons::OK, zk::MsgIcon::Information, zk::kAppTitle);
        // The one number in the engine table that also closes a window, after the user has
        // dismissed the message.
        if (number == 3112)
            unloadLastWindow();
        return;
    }
    // Catches numbers such as 3022 that have no row above. Source and description go into one
    // arg() call so that a "%3" inside the source isn't taken for a placeholder.
    if (number >= 3000 && number <= 3999) {
        // Any other refusal of the database engine (a duplicate key, a value the
        // table does not take, ...) is shown with the engine's own words: a
        // write that failed must never pass for one that worked.
        zk::MsgBox(QStringLiteral("Error Number -%1\n%2-%3").arg(number).arg(error.source(), error.description()),
                   zk::MsgButtons::OK, zk::MsgIcon::Information, zk::kAppTitle);
        return;
    }
    QString cls, msg;
    // Classes "u" and "x" match no branch below, so those numbers end here without a message.
    LookupRuntimeError(number, cls, msg);
    if (cls == QLatin1String("t")) {
        zk::MsgBox(msg, zk::MsgButtons::OK, zk::MsgIcon::Critical, zk::kAppTitle);
        EndProgramNow(1);
    } else if (cls == QLatin1String("i")) {
        zk::MsgBox(msg, zk::MsgButtons::OK, zk::MsgIcon::Critical, zk::kAppTitle);
    } else if (cls == QLatin1String("f")) {
        zk::MsgBox(msg, zk::MsgButtons::OK, zk::MsgIcon::Critical, zk::kAppTitle);
        unloadLastWindow();
    }
}

namespace {
// An exception that is not one of the program's own errors (a library's or a
// container's) says nothing about the program's state that would call for
// ending it: the user is told which procedure failed and the program goes on.
void reportUnexpected(const QString& label, bool silent, const QString& what)
{
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    if (silent)
        return;
    // An empty label, as SetModeCaption passes, drops the "in ..." part: "Unexpected error:
    // reason".
    QString msg = label.isEmpty() ? QStringLiteral("Unexpected error")
                                  : QStringLiteral("Unexpected error in %1").arg(label);
    msg += what.isEmpty() ? QStringLiteral(".") : QStringLiteral(": %1").arg(what);
    zk::MsgBox(msg, zk::MsgButtons::OK, zk::MsgIcon::Critical, zk::kAppTitle);
}
}  // namespace

void ReportError(const QString& label, bool silent)
{
    // Null outside a catch handler, where there is nothing to report.
    std::exception_ptr current = std::current_exception();
    if (!current)
        return;
    // Rethrowing lets the catch clauses sort the exception by type. Their order matters: AppError
    // and bad_alloc derive from std::exception and must precede it, and ProgramEnd must be caught
    // before the catch-all would swallow it.
    try {
        std::rethrow_exception(current);
    } catch (const ProgramEnd&) {
        // Ending the program is no error: it goes on to the start sequence.
        throw;
    } catch (const zk::AppError& e) {
        ReportError(e, label, silent);
    } catch (const std::bad_alloc&) {
        // Recast as number 7, which is class "t": unless silent, the message is shown and the
        // program ends with code 1.
        ReportError(zk::AppError(7, zk::kRuntimeSource, QStringLiteral("Out of memory")), label, silent);
    } catch (const std::exception& e) {
        reportUnexpected(label, silent, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        reportUnexpected(label, silent, QString());
    }
}

QString ErrorClassOf(int number)
{
    // Number 9 has no run-time row and would come out as "x"; this answer matches ReportError,
    // which passes over it silently.
    if (number == 9)
        return QStringLiteral("u");
    // Only listed engine numbers are "e". 3022 yields "x" here, although ReportError shows a
    // message for it.
    if (findEngineText(number))
        return QStringLiteral("e");
    QString cls, msg;
    LookupRuntimeError(number, cls, msg);
    return cls;
}
