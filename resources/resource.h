#pragma once
// The resource ids that the resource script and the code share.
#define IDI_APP 2         // the program's icon: window class, notices, About box
#define IDB_TOOLBAR 5     // the toolbar's button images
#define IDM_MAIN 10       // the main window's menu
#define IDA_MAIN 11       // the main window's keys
#define IDD_ABOUT 200     // the About box
#define IDD_OPTIONS 210   // Edit > Options...
#define IDB_BAND 800      // the rebar band's background

// The toolbar's buttons, left to right.
#define IDC_TOOL_CLEAR 50
#define IDC_TOOL_PASTE 51
#define IDC_TOOL_CONVERT 52
#define IDC_TOOL_SELECT_ALL_COPY 53
#define IDC_TOOL_ABOUT 54
#define IDC_TOOL_EXIT 55

// The menu's commands.
#define IDM_FILE_OPEN 1010
#define IDM_FILE_SAVE 1020
#define IDM_FILE_EXIT 1090
#define IDM_EDIT_UNDO 2000
#define IDM_EDIT_REDO 2001
#define IDM_EDIT_CUT 2002
#define IDM_EDIT_COPY 2003
#define IDM_EDIT_PASTE 2004
#define IDM_EDIT_CLEAR 2005
#define IDM_EDIT_SELECT_ALL 2006
#define IDM_EDIT_CONVERT_BACK 2008
#define IDM_EDIT_OPTIONS 2020
#define IDM_HELP_ABOUT 5000

// Edit > Convert for: the syntax Convert writes, one radio item each, in DwSyntax's order.
#define IDM_CONVERT_FOR_MASM 2010
#define IDM_CONVERT_FOR_NASM 2011
#define IDM_CONVERT_FOR_FASM 2012
#define IDM_CONVERT_FOR_GAS 2013

// The About box's controls.
#define IDC_ABOUT_OK 1000
#define IDC_ABOUT_TEXT 65000

// The Options dialog's controls; OK and Cancel are IDOK and IDCANCEL.
#define IDC_OPTIONS_SYNTAX 1100   // names the syntax whose rules the names must follow
#define IDC_OPTIONS_LABEL 1101
#define IDC_OPTIONS_LENGTH 1102
#define IDC_OPTIONS_COMPACT 1103
#define IDC_OPTIONS_ZEROS 1104
#define IDC_OPTIONS_ALIGN 1105
#define IDC_OPTIONS_REASON 1106   // why a name was refused
