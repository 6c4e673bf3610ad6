// tessivar-cli: DW notation from the command line, for build scripts and anyone without a window.
// wmain: arguments, and so file names, arrive as UTF-16 whatever the code page; inside they are
// UTF-8.
#include <cwchar>
#include <string>
#include <vector>

#include "cli/console_win.h"
#include "cli/run.h"
#include "cli/utf16_win.h"

int wmain(int argc, wchar_t** argv)
{
    CatchConsoleInterrupts();
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        args.push_back(Narrow(argv[i], std::wcslen(argv[i])));
    }
    return Run(args);
}
