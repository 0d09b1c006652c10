/*
 * Keeps one shared hook table, created on first use, which MainWindowOrNull reads.
 */
#include "search/SearchHooks.h"

SearchHooks& SearchServices()
{
    static SearchHooks hooks;
    return hooks;
}

QWidget* MainWindowOrNull()
{
    return SearchServices().MainWindow ? SearchServices().MainWindow() : nullptr;
}
