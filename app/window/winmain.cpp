#include "app/window/app_main.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR, int showCommand)
{
    // The wide command line keeps names that the ANSI code page cannot hold.
    return AppMain(instance, previousInstance, GetCommandLineW(), showCommand);
}
