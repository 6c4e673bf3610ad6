#pragma once
// The resource ids that the resource script and the code share.
#define IDI_APP 2         // the program's icon: window class, notices, About box
#define IDB_TOOLBAR 5     // the toolbar's button images
#define IDM_MAIN 10       // the main window's menu
#define IDD_ABOUT 200     // the About box
#define IDB_BAND 800      // the rebar band's background
