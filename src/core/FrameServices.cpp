/*
 * Keeps one borrowed pointer to the installed services and asks Frame() afresh on each shorthand
 * call, so answers turn null, empty or false as soon as Window() is null, even while the pointer
 * is still set.
 */
#include "core/FrameServices.h"

namespace {
FrameServices* g_services = nullptr;
}

void InstallFrameServices(FrameServices* services)
{
    g_services = services;
}

FrameServices* Frame()
{
    return g_services && g_services->Window() ? g_services : nullptr;
}

bool MainFormLoaded()
{
    return Frame() != nullptr;
}

QWidget* ActiveChildWindow()
{
    FrameServices* frame = Frame();
    return frame ? frame->ActiveChild() : nullptr;
}

QString ActiveChildName()
{
    FrameServices* frame = Frame();
    return frame ? frame->ActiveChildName() : QString();
}

QWidget* FindChildWindow(const QString& name)
{
    FrameServices* frame = Frame();
    return frame ? frame->FindChild(name) : nullptr;
}
