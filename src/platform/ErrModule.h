#pragma once
// The program's one error reporter. Every procedure that can fail wraps its body:
//
//     try {
//         ...
//     } catch (...) {
//         ReportError(QStringLiteral("frmSomething"), false);
//         return neutral;   // 0, false or an empty text
//     }
//
// ReportError reads the error in flight (zk::AppError with its number, source and
// description) and decides from the number whether the user sees a message, and
// whether the window loaded last is closed or the program ends. Any other
// exception is shown as an unexpected error of the procedure named by `label`;
// it neither closes a window nor ends the program.
#include <QString>

#include <exception>

namespace zk { class AppError; }

void ReportError(const QString& label, bool silent);
// The same for an error object at hand (no exception in flight).
void ReportError(const zk::AppError& error, const QString& label, bool silent);

// Run-time table: class ("t", "i", "f", "u" or "x") and message of a number.
void LookupRuntimeError(int number, QString& errorClass, QString& message);

// Writes the name of the screen in use into the main window's mode label.
void SetModeCaption(const QString& text);

// Hooks the main window installs: the mode label writer and "unload the window
// loaded last". Tests may install their own.
using ModeCaptionSink = void (*)(const QString&);
using UnloadLastWindowHook = void (*)();
void SetModeCaptionSink(ModeCaptionSink sink);
void SetUnloadLastWindowHook(UnloadLastWindowHook hook);

// The message the reporter shows for a database-engine number of its table
// (header, own text and the tail of the description); "" for other numbers.
QString EngineErrorMessage(const zk::AppError& error);
// The reporter's class of a number: "e" for the database-engine table, else
// the run-time class ("t", "i", "f", "u" or "x").
QString ErrorClassOf(int number);
