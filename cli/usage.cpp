/*
 * Holds the texts written for --help and --version as constant strings. The version line is joined
 * at compile time from the program name, TESSIVAR_VERSION and a newline through adjacent string
 * literals.
 */
#include "cli/usage.h"

#include "tessivar_version.h"

// It ends in a newline because it is written to standard output unchanged.
const char kVersion[] = "tessivar-cli " TESSIVAR_VERSION "\n";

// Adjacent literals join into one string that is written as is. Each line carries its own newline,
// and continuation lines are indented to stay under the option descriptions. The exit statuses
// listed at the end are the ones the converter returns: 0 done, 1 refused input, 2 usage or I/O
// trouble.
const char kUsage[] =
    "Usage: tessivar-cli [options] [FILE]\n"
    "Converts FILE (standard input when FILE is absent or -) to UNICODE DW assembler notation.\n"
    "\n"
    "  -o OUT         write to OUT instead of standard output (-o - is standard output). A file is\n"
    "                 replaced only when the whole result is on disk, keeping its permissions; a\n"
    "                 symbolic link's target is replaced; a device or FIFO is written directly\n"
    "  --label NAME   write NAME in place of the label placeholder \"[rename me]\"; NAME must be a\n"
    "                 usable label, not a register, directive or instruction name\n"
    "  --from ENC     the text's encoding; each character is written as its UTF-16 code units.\n"
    "                 auto (the default): a byte order mark (UTF-8, UTF-16 LE or BE), else UTF-8\n"
    "                 (on Windows, a text that is not UTF-8 is read in the ANSI code page);\n"
    "                 utf-8, utf-16le, utf-16be, latin1; cpNNNN, the system's code page NNNN;\n"
    "                 bytes: each byte as one word, as a text in the ANSI code page was always taken\n"
    "  --force        convert even a text that begins with \".data\"\n"
    "  --decode       turn DW notation back into the text it declares\n"
    "  --to ENC       with --decode: write the words as utf-8 (the default), utf-16le, utf-16be,\n"
    "                 or bytes (each word must be at most 255)\n"
    "  -h, --help     show this help\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 done, 1 input refused (empty, already converted, not DW notation, not in\n"
    "its encoding, a word that --to cannot write), 2 bad usage or a file or stream that cannot\n"
    "be read or written.\n";
