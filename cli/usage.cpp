#include "cli/usage.h"

#include "tessivar_version.h"

const char kVersion[] = "tessivar-cli " TESSIVAR_VERSION "\n";

const char kUsage[] =
    "Usage: tessivar-cli [options] [FILE]\n"
    "Converts FILE (standard input when FILE is absent or -) to UNICODE DW assembler notation.\n"
    "\n"
    "  -o OUT         write to OUT instead of standard output (-o - is standard output). A file is\n"
    "                 replaced only when the whole result is on disk, keeping its permissions; a\n"
    "                 symbolic link's target is replaced; a device or FIFO is written directly\n"
    "  --label NAME   write NAME in place of the label placeholder \"[rename me]\"; NAME must be a\n"
    "                 usable label, not a register, directive or instruction name\n"
    "  --from ENC     decode the text as utf-8, cp1252 or latin1 and write UTF-16 code units\n"
    "  --force        convert even a text that begins with \".data\"\n"
    "  --decode       turn DW notation back into the bytes it declares\n"
    "  -h, --help     show this help\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 done, 1 input refused (empty, already converted, not DW notation,\n"
    "malformed UTF-8), 2 bad usage or a file or stream that cannot be read or written.\n";
