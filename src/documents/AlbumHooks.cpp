/*
 * Keeps one shared table, created empty on first call.
 */
#include "documents/AlbumHooks.h"

AlbumHooks& AlbumServices()
{
    static AlbumHooks hooks;
    return hooks;
}
