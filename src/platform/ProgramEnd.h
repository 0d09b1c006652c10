#pragma once
// Ending the program from inside the start sequence.
//
// The start sequence ends the program in several places (a second instance, a
// refused data folder, a missing database, the login window's exit button). It
// does so by throwing ProgramEnd, which Main catches: the program then returns
// from main() without entering the message loop. Tests drive the start
// sequence and see the outcome instead of a vanished process.
//
// EndProgramNow ends the process at once, without unloading windows or any
// other clean-up (the error reporter's fatal class, a completed restore). Tests
// install their own hook.

struct ProgramEnd {
    int exitCode = 0;
};

[[noreturn]] inline void EndProgram(int exitCode = 0) { throw ProgramEnd{exitCode}; }

using EndProgramHook = void (*)(int exitCode);
// Ends the process at once (default: std::_Exit). A hook that returns makes
// EndProgramNow return too; callers then leave their procedure.
void EndProgramNow(int exitCode = 0);
void SetEndProgramHook(EndProgramHook hook);
