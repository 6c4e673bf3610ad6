#pragma once
#include <windows.h>

// The height of the rebar's band, of its background picture and of the toolbar in it.
constexpr int kBandHeight = 76;

HWND CreateCommandBar(HINSTANCE instance, HWND parent);
void AddToolbarBand(HINSTANCE instance, HWND rebar);
HWND CreateToolbar(HINSTANCE instance, HWND parent, int imageWidth, int imageHeight);
HWND CreateStatusBar(HWND parent);
// The client area the rebar with all of its buttons and the status bar with its fixed parts
// need, at their present sizes.
SIZE MeasureCommandBar();
