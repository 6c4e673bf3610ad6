/* Loaded into the converter with LD_PRELOAD: SIGTERM comes while the finished file is being put in
   OUT's place, and the rename then fails, so that the tests see what such a signal leaves behind.
   The converter holds its signals at that moment: this one waits until it lets them through. */
#include <errno.h>
#include <signal.h>
#include <stdio.h>

int renameat(int oldFolder, const char* oldName, int newFolder, const char* newName)
{
    (void)oldFolder;
    (void)oldName;
    (void)newFolder;
    (void)newName;
    raise(SIGTERM);
    errno = EBUSY;
    return -1;
}
