#include "files/file_commands.h"

std::string MakeFileFilterText()
{
    static const char filter[] = "All Files\0*.*\0Txt Files\0*.txt\0Ini Files\0*.ini\0";
    return std::string(filter, sizeof filter);  // the array's own NUL closes the list
}

bool RunOpenCommand(HWND)
{
    return false;
}

bool RunSaveCommand(HWND)
{
    return false;
}
