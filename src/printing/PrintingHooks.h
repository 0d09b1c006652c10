#pragma once
// What the printing windows need of the main window. The main window fills
// this table when it wires them (ExternalWindows.cpp); an empty entry does
// nothing, so the windows also run on their own.
#include <QString>

#include <functional>

struct PrintingHooks {
    std::function<void(const QString& windowName)> SetMenuProfile;
    std::function<void(bool enabled)> SetBackEnabled;   // the Back tool button
};

PrintingHooks& PrintingServices();
