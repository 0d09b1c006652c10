/*
 * Reports errors. The form of ReportError that takes only a label picks up the exception being
 * handled, maps it to a zk::AppError and passes it to the other form, which resets the cursor and
 * looks up what to show. It therefore has to be called from within a catch block; elsewhere it
 * returns at once. The caption sink and the unload hook are optional and skipped while null.
 */
#include "core/ErrModule.h"

#include "platform/Error.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QGuiApplication>

namespace {
ModeCaptionSink g_modeSink = nullptr;
UnloadLastWindowHook g_unloadHook = nullptr;
}  // namespace

void SetModeCaptionSink(ModeCaptionSink sink) { g_modeSink = sink; }
void SetUnloadLastWindowHook(UnloadLastWindowHook hook) { g_unloadHook = hook; }

void SetModeCaption(const QString& text)
{
    if (g_modeSink)
        g_modeSink(text);
}

void LookupRuntimeError(int number, QString& errorClass, QString& message)
{
    // Filled in with the full run-time table by the application core.
    errorClass = QStringLiteral("x");
    message.clear();
    Q_UNUSED(number);
}

void ReportError(const zk::AppError& error, const QString& label, bool silent)
{
    Q_UNUSED(label);
    // Qt stacks override cursors and each restore pops one, so nested wait cursors need the loop.
    // It runs before the return below, so silent errors reset the cursor too.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    if (error.number() == 9 || silent)
        return;
    QString cls, msg;
    LookupRuntimeError(error.number(), cls, msg);
    if (!msg.isEmpty())
        zk::MsgBox(msg, zk::MsgButtons::OK, zk::MsgIcon::Critical);
    if (cls == QLatin1String("f") && g_unloadHook)
        g_unloadHook();
}

void ReportError(const QString& label, bool silent)
{
    std::exception_ptr current = std::current_exception();
    if (!current)
        return;
    try {
        // Rethrowing lets the handlers sort the exception by type. std::bad_alloc derives from
        // std::exception, so it must be caught first to keep its number 7.
        std::rethrow_exception(current);
    } catch (const zk::AppError& e) {
        ReportError(e, label, silent);
    } catch (const std::bad_alloc&) {
        ReportError(zk::AppError(7, zk::kRuntimeSource, QStringLiteral("Out of memory")), label, silent);
    } catch (const std::exception& e) {
        ReportError(zk::AppError(5, zk::kRuntimeSource, QString::fromLocal8Bit(e.what())), label, silent);
    } catch (...) {
        ReportError(zk::AppError(5, zk::kRuntimeSource, QStringLiteral("Invalid procedure call or argument")), label, silent);
    }
}
