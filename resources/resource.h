#pragma once
// The resource ids that the resource script and the code share.
#define IDI_APP 2         // the program's icon: window class, notices, About box
#define IDB_TOOLBAR 5     // the toolbar's button images
#define IDM_MAIN 10       // the main window's menu
#define IDD_ABOUT 200     // the About box
#define IDB_BAND 800      // the rebar band's background

// Edit > Convert for: the syntax Convert writes, one radio item each, in DwSyntax's order.
#define IDM_CONVERT_FOR_MASM 2010
#define IDM_CONVERT_FOR_NASM 2011
#define IDM_CONVERT_FOR_FASM 2012
#define IDM_CONVERT_FOR_GAS 2013
