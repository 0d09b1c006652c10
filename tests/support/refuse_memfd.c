/* Loaded into a picture worker by a test (LD_PRELOAD), as a container's
   policy refuses it memory files: every memfd_create fails. */
#include <errno.h>

int memfd_create(const char* name, unsigned int flags)
{
    (void)name;
    (void)flags;
    errno = EPERM;
    return -1;
}
