/*
 * Declares functions that create a command bar, add a toolbar band to a rebar, and create a
 * toolbar and a status bar.
 */
#pragma once
#include <windows.h>

HWND CreateCommandBar(HINSTANCE instance, HWND parent);
void AddToolbarBand(HINSTANCE instance, HWND rebar);
HWND CreateToolbar(HINSTANCE instance, HWND parent, int imageWidth, int imageHeight);
HWND CreateStatusBar(HWND parent);
