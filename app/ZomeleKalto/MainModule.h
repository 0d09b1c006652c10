#pragma once
// The start-up module: the program's entry procedure Main and the shared
// routines of the application core (one include for all of them).
#include "core/Cipher.h"
#include "core/DataFolder.h"
#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/ListBinding.h"
#include "core/Options.h"
#include "imaging/PictureHelpers.h"
#include "platform/ProgramEnd.h"
#include "captions/Seeding.h"
#include "core/Settings.h"
#include "core/SharedState.h"

#include <functional>

class QApplication;
class frmLogin;

// How Main's first half ended.
enum class StartOutcome {
    ShowSplash,   // the login let the start go on: show the start-up window
    Ended,        // the program ends (second instance, refusals, exit, errors)
};

// Tests drive the first half headless: driveLogin replaces the modal show of
// the login window (it may press the window's buttons).
struct StartHooks {
    std::function<void(frmLogin&)> driveLogin;
};

// The first half of the start sequence, steps 1 to 18.
StartOutcome Main(const StartHooks& hooks = {});
// The program: Main, then the start-up window and the message loop.
int RunMainProgram(QApplication& app);
// Desktop size and colour depth.
void GetScreenMetrics(int& width, int& height, int& bitsPerPixel);
