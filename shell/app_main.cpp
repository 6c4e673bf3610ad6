/*
 * Defines the process-wide AppState instance and an AppMain that returns 0.
 */
#include "shell/app_main.h"

#include "shell/app_state.h"

// Static storage leaves its handles and numbers zero before AppMain runs.
AppState g_app;

int AppMain(HINSTANCE, HINSTANCE, LPSTR, int)
{
    return 0;
}
