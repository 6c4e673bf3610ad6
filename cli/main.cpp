// tessivar-cli: DW notation from the command line, for build scripts and anyone without a window.
// Texts inside are bytes; on Windows, file names and arguments travel as UTF-8 and meet the system
// as UTF-16, so any file name works.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "cli/reserved_words.h"
#include "convert/dw_decode.h"
#include "convert/dw_notation.h"
#include "convert/wide_text.h"

namespace {

const char kVersion[] = "tessivar-cli 1.0.0\n";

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

// 0 means done, 1 refused input, 2 trouble. Report, Refuse and ReportSystemError return these
// values, so each step's result can be passed straight up as the exit status.
constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;
constexpr int kExitTrouble = 2;

// Text is read and converted a piece at a time, so memory stays the same whatever the input size.
constexpr size_t kChunkSize = 1 << 18;
// Output written straight to a stream is held back until this much input has been accepted, so a
// refusal found early leaves the stream untouched.
constexpr uint64_t kHoldBack = 1 << 18;
constexpr size_t kLongestLabel = 247;

#ifdef _WIN32
using FileHandle = HANDLE;
const FileHandle kNoFile = INVALID_HANDLE_VALUE;
#else
using FileHandle = int;
constexpr FileHandle kNoFile = -1;
#endif

// Filled by ParseArguments. inputPath and outputPath stay "-" (the standard streams) unless given,
// and hasLabel and hasEncoding record whether --label or --from appeared, since --decode refuses
// both.
struct Options {
    std::string inputPath = "-";
    std::string outputPath = "-";
    std::string label = kDwPlaceholderLabel;
    bool force = false;
    bool decode = false;
    bool help = false;
    bool version = false;
    bool hasEncoding = false;
    bool hasLabel = false;
    // Used only when hasEncoding is set; otherwise ConvertChunk writes the input bytes as they
    // are.
    TextEncoding encoding = TextEncoding::Latin1;
};

// Only a file opened by OpenInput is owned, so CloseInput leaves standard input open.
struct Input {
    FileHandle file = kNoFile;
    bool owned = false;
    std::string name;
};

// Describes where results go. OpenOutput fills it, WriteOutput and ReleaseOutput write through it,
// and FinishOutput or DiscardOutput end it. For a direct output, file is the destination itself;
// otherwise it is the temporary file until SettleTemporary closes it.
struct Output {
    FileHandle file = kNoFile;
    std::string name;        // as the user gave it, or "standard output"
    bool direct = false;     // standard output, a device or a FIFO: written in place, never replaced
    bool holding = false;    // direct output waits in held until enough input has been accepted
    std::string held;
    // Counts only the bytes that actually reached a direct output after release; Refuse reports
    // this number so the user knows the stream is partial.
    uint64_t written = 0;
    // A regular file is written to a temporary file in the target's folder first.
    std::string target;      // the file to replace: OUT with symbolic links followed
    // The temporary file's full path; on POSIX this is the folder part plus tempName.
    std::string tempPath;
    // Set only when ExamineTarget found an existing regular file, whose owner, mode or attributes
    // the result then takes.
    bool existed = false;
    bool linked = false;     // more than one hard link: copied back in place, so the links stay
#ifdef _WIN32
    DWORD attributes = 0;
#else
    // A descriptor for OUT's folder, kept open so the temporary file is created, renamed, removed
    // and flushed relative to the same folder.
    int folder = -1;
    std::string tempName;
    // The stat of OUT's target, taken before writing; SettleTemporary copies its owner and mode
    // bits from it.
    struct stat old = {};
#endif
};

// ---------------------------------------------------------------------------------------------
// Messages

// Control characters in a name would break the one-line message or reach the terminal.
std::string EscapeControls(const std::string& text)
{
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A C1 control (U+0080 to U+009F) is the UTF-8 pair C2 80 to C2 9F. The test on the second
        // byte's top three bits picks exactly that range, and the pair is shown as its second
        // byte, so C2 85 appears as \x85.
        const bool c1 = c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
        if (c < 0x20 || c == 0x7F || c1) {
            // ++i skips the second byte of a C1 pair so that byte is not copied again.
            const unsigned value = c1 ? static_cast<unsigned char>(text[++i]) : c;
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", value);
            shown += escape;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

#ifdef _WIN32
std::wstring Widen(const std::string& text)
{
    // The first call measures and the second fills a string of exactly that many UTF-16 units.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
    return wide;
}

std::string Narrow(const wchar_t* text, size_t length)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &narrow[0], bytes, nullptr, nullptr);
    return narrow;
}

int LastSystemError()
{
    return static_cast<int>(GetLastError());
}

std::string SystemErrorText(int code)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // FormatMessageW allocates the text, which is freed just below; a code with no system text
    // becomes "system error N".
    std::string message = length > 0 ? Narrow(text, length) : "system error " + std::to_string(code);
    LocalFree(text);
    // Trailing line breaks, spaces and periods are stripped so the text can sit at the end of a
    // one-line message.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

// A console shows UTF-16; anything else gets the UTF-8 bytes.
void WriteToStandardError(const std::string& text)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    DWORD done = 0;
    // GetConsoleMode succeeds only on a console handle. There WriteConsoleW can show any
    // character, while a redirected stream receives the UTF-8 bytes as they are.
    if (GetConsoleMode(error, &mode)) {
        const std::wstring wide = Widen(text);
        WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
    } else {
        WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
    }
}
#else
int LastSystemError()
{
    return errno;
}

std::string SystemErrorText(int code)
{
    return std::strerror(code);
}

void WriteToStandardError(const std::string& text)
{
    size_t done = 0;
    // Repeats after short writes and retries after a signal interruption; any other failure drops
    // the rest of the message, since there is nowhere left to report it.
    while (done < text.size()) {
        const ssize_t wrote = write(2, text.data() + done, text.size() - done);
        if (wrote <= 0 && errno != EINTR) {
            return;
        }
        done += wrote > 0 ? static_cast<size_t>(wrote) : 0;
    }
}
#endif

int Report(int status, const std::string& message)
{
    // Every message goes out as a single line, "tessivar-cli: " plus the escaped text. The status
    // passes straight through, so callers can write return Report(...).
    WriteToStandardError("tessivar-cli: " + EscapeControls(message) + "\n");
    return status;
}

int ReportSystemError(const std::string& what, int code)
{
    // Adds the system's own text for the code, for example "cannot open in.txt: No such file or
    // directory" on POSIX, and always returns kExitTrouble.
    return Report(kExitTrouble, what + ": " + SystemErrorText(code));
}

// A refusal after direct output has begun says how much of it was written.
int Refuse(const Output& output, std::string message)
{
    // Held-back bytes do not count, because written grows only in WriteOutput after release; a
    // refusal before release therefore adds nothing to the message.
    if (output.direct && output.written > 0) {
        message += " (" + std::to_string(output.written) + " bytes were already written to " + output.name + ")";
    }
    return Report(kExitRefused, message);
}

// ---------------------------------------------------------------------------------------------
// Reading and writing handles

#ifdef _WIN32
bool ReadSome(FileHandle file, char* data, size_t length, size_t* got)
{
    DWORD read = 0;
    const DWORD asked = static_cast<DWORD>(length < (1u << 30) ? length : (1u << 30));
    if (!ReadFile(file, data, asked, &read, nullptr)) {
        *got = 0;
        return GetLastError() == ERROR_BROKEN_PIPE;  // the writing end closed: the input has ended
    }
    *got = read;
    return true;
}

bool WriteAll(FileHandle file, const char* data, size_t length)
{
    while (length > 0) {
        DWORD wrote = 0;
        // Each WriteFile call asks for at most 1 GiB, since the count is a DWORD; after a short
        // write the loop continues from where it stopped.
        const DWORD asked = static_cast<DWORD>(length < (1u << 30) ? length : (1u << 30));
        if (!WriteFile(file, data, asked, &wrote, nullptr)) {
            return false;
        }
        data += wrote;
        length -= wrote;
    }
    return true;
}

void CloseFile(FileHandle file)
{
    CloseHandle(file);
}
#else
bool ReadSome(FileHandle file, char* data, size_t length, size_t* got)
{
    ssize_t read_ = -1;
    do {
        // A read interrupted by a signal is retried. A failed read reports 0 bytes and false,
        // while the end of the input reports 0 bytes and true.
        read_ = read(file, data, length);
    } while (read_ < 0 && errno == EINTR);
    *got = read_ > 0 ? static_cast<size_t>(read_) : 0;
    return read_ >= 0;
}

bool WriteAll(FileHandle file, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t wrote = write(file, data, length);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        // Zero bytes written counts as failure, so the loop cannot spin without progress.
        if (wrote <= 0) {
            return false;
        }
        data += wrote;
        length -= static_cast<size_t>(wrote);
    }
    return true;
}

void CloseFile(FileHandle file)
{
    close(file);
}

// A closed standard stream would be taken by the next file opened. Each is held by a descriptor
// open the wrong way, so using it fails as a closed stream would, and no file lands on its number.
void ReserveStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        // The loop checks 0, 1 and 2 in order, and open returns the lowest free number, so each
        // open fills exactly the descriptor just found closed.
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        }
    }
}
#endif

// ---------------------------------------------------------------------------------------------
// Arguments

bool IsLabelCharacter(char c, bool first)
{
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    // A digit is allowed anywhere but first, so "a1" passes and "1a" fails.
    return letter || (digit && !first) || c == '_' || c == '@' || c == '$' || c == '?';
}

bool IsReservedWord(const std::string& name)
{
    std::string lower = name;
    for (char& c : lower) {
        // Only ASCII letters are lowered. A name with any other byte has already failed
        // IsLabelCharacter before IsUsableLabel gets here.
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (const char* word : kReservedWords) {
        if (lower == word) {
            return true;
        }
    }
    return false;
}

// "?" and "$" alone are the assembler's own symbols, and names of nothing but "@" are local labels.
bool IsUsableLabel(const std::string& name)
{
    if (name.empty() || name.size() > kLongestLabel || name == "?" || name == "$" ||
        name.find_first_not_of('@') == std::string::npos) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        if (!IsLabelCharacter(name[i], i == 0)) {
            return false;
        }
    }
    return !IsReservedWord(name);
}

// Takes the value of an option given as "--name VALUE" or "--name=VALUE".
bool TakeValue(const std::vector<std::string>& args, size_t* i, const std::string& name, std::string* value,
               bool* matched)
{
    // Returns false only when -o, --label or --from is the last argument. matched tells the caller
    // whether this name applied at all, so it can try the next name or fall through to ParseFlag.
    const std::string& argument = args[*i];
    *matched = false;
    if (argument == name) {
        *matched = true;
        if (*i + 1 >= args.size()) {
            return false;
        }
        *value = args[++*i];
        return true;
    }
    // The "=" form works only for long names. "--from=latin1" matches, but "-o=x" does not (the
    // name is only 2 characters long) and ends up in ParseFlag as an unknown option.
    if (name.size() > 2 && argument.compare(0, name.size() + 1, name + "=") == 0) {
        *matched = true;
        *value = argument.substr(name.size() + 1);
    }
    return true;
}

int ParseValueOption(Options* options, const std::string& name, const std::string& value)
{
    if (name == "-o") {
        if (value.empty()) {
            return Report(kExitTrouble, "option -o needs a file name (- for standard output)");
        }
        options->outputPath = value;
    } else if (name == "--label") {
        if (!IsUsableLabel(value)) {
            return Report(kExitTrouble, "invalid label \"" + value +
                                            "\": use letters, digits, _ @ $ ?, not a digit first, at most 247 "
                                            "characters, and not a name the assembler keeps for itself");
        }
        options->label = value;
        options->hasLabel = true;
    } else if (!ParseTextEncoding(value, &options->encoding)) {
        return Report(kExitTrouble, "unknown encoding \"" + value + "\" for --from (utf-8, cp1252 or latin1)");
    } else {
        options->hasEncoding = true;
    }
    return kExitDone;
}

int ParseFlag(Options* options, const std::string& argument)
{
    if (argument == "--force") {
        options->force = true;
    } else if (argument == "--decode") {
        options->decode = true;
    } else if (argument == "--help" || argument == "-h") {
        options->help = true;
    } else if (argument == "--version") {
        options->version = true;
    } else {
        return Report(kExitTrouble, "unknown option " + argument + " (see --help)");
    }
    return kExitDone;
}

int ParseArguments(const std::vector<std::string>& args, Options* options)
{
    bool haveInput = false;
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string argument = args[i];
        // A lone "-" is not an option, so it names standard input as FILE. After "--", every
        // argument is a file name, even one that begins with "-".
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!isOption) {
            if (haveInput) {
                return Report(kExitTrouble, "more than one input file: " + options->inputPath + " and " + argument);
            }
            options->inputPath = argument;
            haveInput = true;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        int status = kExitDone;
        bool matched = false;
        // Each value option is tried in turn. TakeValue may move i past the value, and the outer
        // loop then resumes after it.
        for (const char* name : {"-o", "--label", "--from"}) {
            std::string value;
            if (!TakeValue(args, &i, name, &value, &matched)) {
                return Report(kExitTrouble, std::string("option ") + name + " needs a value");
            }
            if (matched) {
                status = ParseValueOption(options, name, value);
                break;
            }
        }
        if (!matched) {
            status = ParseFlag(options, argument);
        }
        if (status != kExitDone) {
            return status;
        }
    }
    // This is checked after all arguments are read, so order does not matter: "--label X --decode"
    // is refused just as "--decode --label X" is. -o is still allowed.
    if (options->decode && (options->hasLabel || options->hasEncoding || options->force)) {
        return Report(kExitTrouble, "--decode takes none of --label, --from and --force");
    }
    return kExitDone;
}

// ---------------------------------------------------------------------------------------------
// Input

#ifdef _WIN32
FileHandle StandardInput()
{
    return GetStdHandle(STD_INPUT_HANDLE);
}

FileHandle StandardOutput()
{
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

// Others may read, write or replace the file meanwhile: output onto the input file works.
FileHandle OpenForReading(const std::string& path)
{
    return CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}
#else
FileHandle StandardInput()
{
    return 0;
}

FileHandle StandardOutput()
{
    return 1;
}

FileHandle OpenForReading(const std::string& path)
{
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}
#endif

int OpenInput(const Options& options, Input* input)
{
    if (options.inputPath == "-") {
        input->file = StandardInput();
        input->name = "standard input";
        return kExitDone;
    }
    input->name = options.inputPath;
    input->file = OpenForReading(options.inputPath);
    if (input->file == kNoFile) {
        return ReportSystemError("cannot open " + input->name, LastSystemError());
    }
    input->owned = true;
    return kExitDone;
}

void CloseInput(Input* input)
{
    if (input->owned) {
        CloseFile(input->file);
        input->owned = false;
    }
}

// Fills the buffer as far as the input goes; a short count means the input has ended.
int ReadChunk(Input* input, std::vector<char>* buffer, size_t* length)
{
    *length = 0;
    while (*length < buffer->size()) {
        size_t got = 0;
        // A pipe may deliver a 256 KiB chunk over many reads, so reading continues until the
        // buffer is full or a read returns nothing.
        if (!ReadSome(input->file, buffer->data() + *length, buffer->size() - *length, &got)) {
            return ReportSystemError("cannot read " + input->name, LastSystemError());
        }
        if (got == 0) {
            break;
        }
        *length += got;
    }
    return kExitDone;
}

// ---------------------------------------------------------------------------------------------
// Output to a path

std::string FolderOf(const std::string& path)
{
#ifdef _WIN32
    // On Windows a drive colon also ends the folder, so "C:out.txt" gives "C:". The result keeps
    // its separator ("dir/out.txt" gives "dir/"), and a bare name gives an empty string.
    const size_t slash = path.find_last_of("\\/:");
#else
    const size_t slash = path.rfind('/');
#endif
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Short and fixed in length, so it fits in any folder where OUT itself fits.
std::string TemporaryName(int attempt)
{
#ifdef _WIN32
    const unsigned long id = GetCurrentProcessId();
#else
    const unsigned long id = static_cast<unsigned long>(getpid());
#endif
    // Process id 4321 at attempt 2 gives ".tessivar-cli-4321-2.tmp"; on POSIX the leading dot
    // keeps it out of a plain ls listing.
    return ".tessivar-cli-" + std::to_string(id) + "-" + std::to_string(attempt) + ".tmp";
}

#ifdef _WIN32
// Wide enough for the longest path Windows accepts (32767 units plus a terminator). The console
// control handler reads it from its own thread, which is why it lives outside any Output.
wchar_t gTempToRemove[32768];
// Set to 1 only after gTempToRemove holds a complete name and the file exists, and back to 0
// before the file is renamed or deleted.
volatile LONG gTempSet = 0;

// Ctrl-C, Ctrl-Break and closing the console end the run as a failure, without a temporary file.
BOOL WINAPI RemoveTempOnInterrupt(DWORD)
{
    if (gTempSet) {
        DeleteFileW(gTempToRemove);
    }
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

// An absolute path with the long-path prefix, so a temporary name beside OUT always fits.
std::wstring LongPath(const std::wstring& path)
{
    // The first call, with no buffer, learns the size including the terminator. The second call
    // fills the buffer and returns the length without the terminator, which the resize trims to.
    const DWORD units = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (units == 0) {
        return path;
    }
    std::wstring full(units, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), units, &full[0], nullptr));
    if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0) {
        return full;
    }
    if (full.compare(0, 2, L"\\\\") == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

std::string LongPathOf(const std::string& path)
{
    const std::wstring wide = LongPath(Widen(path));
    return Narrow(wide.data(), wide.size());
}

// The file an existing OUT names, with links followed.
std::string FinalPath(HANDLE file, const std::string& fallback)
{
    std::vector<wchar_t> path(32768);
    // A result of 32768 or more means the buffer was too small, and 0 means failure; in either
    // case OUT's own name, made absolute, is used instead.
    const DWORD units = GetFinalPathNameByHandleW(file, path.data(), 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    return units > 0 && units < 32768 ? Narrow(path.data(), units) : LongPathOf(fallback);
}

int OpenDirect(Output* output)
{
    // OPEN_EXISTING means a device or pipe is written as it is, never created or truncated.
    // Holding starts here, so nothing reaches it until enough input has been accepted.
    output->file = CreateFileW(Widen(output->name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output->file == kNoFile) {
        return ReportSystemError("cannot write " + output->name, LastSystemError());
    }
    output->direct = true;
    output->holding = true;
    return kExitDone;
}

// Looks at what OUT is now: nothing yet, a file on disk, a folder, or a device or pipe.
int ExamineTarget(Output* output)
{
    // Access 0 with backup semantics opens anything, folders included, just to look at it; sharing
    // every mode keeps the probe from blocking anyone else.
    const HANDLE probe = CreateFileW(Widen(output->name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const int error = LastSystemError();
        // Only a missing file is fine, since OUT will then be created. A missing folder or denied
        // access is reported here, before any output is written.
        if (error != ERROR_FILE_NOT_FOUND) {
            return ReportSystemError("cannot write " + output->name, error);
        }
        output->target = LongPathOf(output->name);
        return kExitDone;
    }
    // Anything that is not a disk file, such as a console, a pipe or NUL, is written directly.
    if (GetFileType(probe) != FILE_TYPE_DISK) {
        CloseHandle(probe);
        return OpenDirect(output);
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    GetFileInformationByHandle(probe, &info);
    output->target = FinalPath(probe, output->name);
    CloseHandle(probe);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        return Report(kExitTrouble, "cannot write " + output->name + ": it is a folder");
    }
    output->existed = true;
    // More than one link means other names share this file, so FinishOutput copies into it instead
    // of moving over it.
    output->linked = info.nNumberOfLinks > 1;
    output->attributes = info.dwFileAttributes;
    return kExitDone;
}

int CreateTemporary(Output* output)
{
    const std::string folder = FolderOf(output->target);
    int error = ERROR_FILE_EXISTS;
    // Up to 100 names are tried, moving on only while the name is taken; any other error ends the
    // search at once.
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        output->tempPath = folder + TemporaryName(attempt);
        const std::wstring wide = Widen(output->tempPath);
        // gTempToRemove holds 32768 units, so the name plus its terminator must fit before wcscpy.
        if (wide.size() >= 32768) {
            return ReportSystemError("cannot write " + output->name, ERROR_FILENAME_EXCED_RANGE);
        }
        // The name is copied before the file exists, but gTempSet stays 0 until creation succeeds,
        // so an interrupt never deletes a file someone else made under that name.
        wcscpy(gTempToRemove, wide.c_str());
        // Shared for deletion, so an interrupt can remove it while it is still open.
        output->file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                   nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        error = output->file == kNoFile ? LastSystemError() : 0;
    }
    if (output->file == kNoFile) {
        return ReportSystemError("cannot write " + output->name, error);
    }
    InterlockedExchange(&gTempSet, 1);
    return kExitDone;
}

void ForgetTemporary()
{
    InterlockedExchange(&gTempSet, 0);
}

// The finished file takes OUT's attributes; its data is on disk before it takes OUT's place.
bool SettleTemporary(Output* output)
{
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_READONLY;
    // CloseHandle may overwrite the last error, so the code of a failed flush is saved and put
    // back for the caller's report.
    const bool flushed = FlushFileBuffers(output->file) != 0;
    const int error = LastSystemError();
    CloseHandle(output->file);
    output->file = kNoFile;
    if (!flushed) {
        SetLastError(static_cast<DWORD>(error));
        return false;
    }
    const DWORD attributes = output->attributes & kept;
    // Attributes are set only on a file that replaces an old one that had any of the kept
    // attributes. A new file, or a hard-linked one that is copied into in place and keeps its own
    // attributes, is done once flushed.
    return !output->existed || output->linked || attributes == 0 ||
           SetFileAttributesW(Widen(output->tempPath).c_str(), attributes);
}

bool ReplaceTarget(Output* output)
{
    // Forgotten before the move, so an interrupt that arrives afterwards never deletes by the old
    // name; if the move fails, FinishOutput removes the file itself.
    ForgetTemporary();
    return MoveFileExW(Widen(output->tempPath).c_str(), Widen(output->target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

// Ctrl-C waits while a finished result is copied into OUT in place.
void HoldInterrupts(bool hold)
{
    SetConsoleCtrlHandler(nullptr, hold ? TRUE : FALSE);
}

FileHandle OpenTargetInPlace(const Output& output)
{
    // TRUNCATE_EXISTING empties OUT as it opens, so the copy that follows refills it from the
    // start and leaves no old tail.
    return CreateFileW(Widen(output.target).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

FileHandle ReopenTemporary(const Output& output)
{
    // The temporary file was created without delete-on-close and shared for deletion, so it still
    // exists after SettleTemporary has closed it.
    return CreateFileW(Widen(output.tempPath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool FlushTarget(FileHandle file)
{
    return FlushFileBuffers(file) != 0;
}

bool FlushFolder(Output*)
{
    return true;  // MOVEFILE_WRITE_THROUGH returns once the rename is on disk
}

void RemoveTemporary(Output* output)
{
    ForgetTemporary();
    DeleteFileW(Widen(output->tempPath).c_str());
}
#else
// gTempFolder and gTempToRemove are read by the signal handler; gTempFolder is -1 whenever no
// temporary file should be removed.
int gTempFolder = -1;
// 64 bytes fit any TemporaryName: ".tessivar-cli-", a process id, an attempt below 100 and ".tmp"
// add up to at most 41 characters.
char gTempToRemove[64];
const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveTempOnSignal(int signal)
{
    if (gTempFolder >= 0) {
        // unlinkat with a saved folder descriptor and a bare name needs no allocation, so it can
        // run inside a signal handler.
        unlinkat(gTempFolder, gTempToRemove, 0);
    }
    raise(signal);  // SA_RESETHAND put the default action back: the process ends by this signal
}

// Signals that would remove the temporary file wait while it is created or renamed.
void HoldSignals(bool hold)
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kCleanupSignals) {
        sigaddset(&set, signal);
    }
    sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

void CatchSignals()
{
    for (int signal : kCleanupSignals) {
        struct sigaction action = {};
        sigaction(signal, nullptr, &action);
        if (action.sa_handler == SIG_IGN) {
            continue;  // started under nohup and the like: stay immune
        }
        action.sa_handler = RemoveTempOnSignal;
        // SA_RESETHAND restores the default action as the handler starts, so the raise in
        // RemoveTempOnSignal ends the process by the same signal and the exit status shows it.
        action.sa_flags = SA_RESETHAND;
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

// Follows symbolic links one by one, so the file they lead to is replaced rather than the link.
std::string FollowLinks(std::string path)
{
    // At most 40 hops are taken, so a loop of links ends at the last name reached; a name that is
    // not a link (readlink fails) is the target.
    for (int hop = 0; hop < 40; ++hop) {
        char link[4096];
        const ssize_t length = readlink(path.c_str(), link, sizeof link);
        // A link text that fills all 4096 bytes may have been cut off, so the path is kept as it
        // stands.
        if (length < 0 || static_cast<size_t>(length) == sizeof link) {
            return path;
        }
        const std::string next(link, static_cast<size_t>(length));
        // A relative link is read from the link's own folder: a link "/a/b/link" whose text is
        // "out" leads to "/a/b/out".
        path = next[0] == '/' ? next : FolderOf(path) + next;
    }
    return path;
}

int OpenDirect(Output* output)
{
    // The target, with links followed, is opened without being created or truncated; O_NOCTTY
    // keeps a terminal from becoming the process's controlling terminal.
    output->file = open(output->target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (output->file == kNoFile) {
        return ReportSystemError("cannot write " + output->name, errno);
    }
    output->direct = true;
    output->holding = true;
    return kExitDone;
}

// Looks at what OUT is now: nothing yet, a regular file, a folder, or a device, FIFO or socket.
int ExamineTarget(Output* output)
{
    output->target = FollowLinks(output->name);
    // A missing OUT is fine: target stays the followed path and the new file is created there. Any
    // other stat failure, such as a missing folder, is trouble.
    if (stat(output->target.c_str(), &output->old) != 0) {
        return errno == ENOENT ? kExitDone : ReportSystemError("cannot write " + output->name, errno);
    }
    if (S_ISDIR(output->old.st_mode)) {
        return Report(kExitTrouble, "cannot write " + output->name + ": it is a folder");
    }
    if (!S_ISREG(output->old.st_mode)) {
        return OpenDirect(output);
    }
    output->existed = true;
    output->linked = output->old.st_nlink > 1;
    return kExitDone;
}

int CreateTemporary(Output* output)
{
    const std::string folder = FolderOf(output->target);
    // A name without a folder goes in the working directory.
    output->folder = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (output->folder < 0) {
        return ReportSystemError("cannot write " + output->name, errno);
    }
    // The handlers are installed first, then the signals are blocked while a name is chosen, the
    // file is created and gTempToRemove is set, so a handler never sees a half-written name.
    CatchSignals();
    HoldSignals(true);
    // A new file gets the usual mode under the umask; an old file's mode is set once it is whole.
    const mode_t mode = output->existed ? 0600 : 0666;
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        output->tempName = TemporaryName(attempt);
        // O_EXCL fails with EEXIST on a name that is already present, so an existing file is never
        // reused; any other error stops the loop.
        output->file = openat(output->folder, output->tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        error = output->file < 0 ? errno : 0;
    }
    if (output->file >= 0) {
        std::snprintf(gTempToRemove, sizeof gTempToRemove, "%s", output->tempName.c_str());
        gTempFolder = output->folder;
    }
    HoldSignals(false);
    output->tempPath = folder + output->tempName;
    return output->file < 0 ? ReportSystemError("cannot write " + output->name, error) : kExitDone;
}

void ForgetTemporary()
{
    gTempFolder = -1;
}

// Some file systems cannot flush a file or folder at all; that is no failure of the write.
bool Flushed(int fd)
{
    return fsync(fd) == 0 || errno == EINVAL || errno == ENOTSUP;
}

// The finished file takes OUT's owner and permission bits; its data is on disk before it takes
// OUT's place. Giving a file away needs privileges: without them the owner stays ours.
bool SettleTemporary(Output* output)
{
    if (output->existed && !output->linked) {
        if (fchown(output->file, output->old.st_uid, output->old.st_gid) != 0) {
            // A failed fchown is not an error here; errno is cleared so no stale code is left
            // behind.
            errno = 0;
        }
        // The mode includes setuid, setgid and sticky (07777). It is set after fchown, since
        // changing the owner may clear setuid and setgid.
        if (fchmod(output->file, output->old.st_mode & 07777) != 0) {
            return false;
        }
    }
    if (!Flushed(output->file)) {
        return false;
    }
    // close may report a write error that was not seen earlier, so its result counts too.
    const int closed = close(output->file);
    output->file = kNoFile;
    return closed == 0;
}

bool ReplaceTarget(Output* output)
{
    HoldSignals(true);
    // The bare target name, for a rename relative to the folder descriptor: "/a/b/out" gives
    // "out".
    const std::string targetName = output->target.substr(FolderOf(output->target).size());
    // renameat replaces the target in one step, so a reader sees either the old file or the whole
    // new one.
    const bool renamed = renameat(output->folder, output->tempName.c_str(), output->folder, targetName.c_str()) == 0;
    // errno is saved because HoldSignals runs between the rename and the caller's LastSystemError.
    const int error = errno;
    if (renamed) {
        ForgetTemporary();
    }
    HoldSignals(false);
    errno = error;
    return renamed;
}

void HoldInterrupts(bool hold)
{
    HoldSignals(hold);
}

FileHandle OpenTargetInPlace(const Output& output)
{
    // O_TRUNC empties OUT before the copy, so no tail of the old content remains after a shorter
    // result.
    return open(output.target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
}

FileHandle ReopenTemporary(const Output& output)
{
    return openat(output.folder, output.tempName.c_str(), O_RDONLY | O_CLOEXEC);
}

bool FlushTarget(FileHandle file)
{
    return Flushed(file);
}

bool FlushFolder(Output* output)
{
    // An fsync on the folder puts the rename itself on disk.
    return Flushed(output->folder);
}

void RemoveTemporary(Output* output)
{
    HoldSignals(true);
    // Signals wait here, so the handler cannot run between the unlink and ForgetTemporary.
    unlinkat(output->folder, output->tempName.c_str(), 0);
    ForgetTemporary();
    HoldSignals(false);
}
#endif

int OpenOutput(const Options& options, Output* output)
{
    // Standard output is always direct and starts out holding; nothing is examined or created for
    // it.
    if (options.outputPath == "-") {
        output->file = StandardOutput();
        output->name = "standard output";
        output->direct = true;
        output->holding = true;
        return kExitDone;
    }
    output->name = options.outputPath;
    const int status = ExamineTarget(output);
    // ExamineTarget may already have opened OUT directly; only a regular or missing OUT gets a
    // temporary file.
    if (status != kExitDone || output->direct) {
        return status;
    }
    return CreateTemporary(output);
}

int WriteOutput(Output* output, const char* data, size_t length)
{
    // While holding, bytes only go to memory and cannot fail; written counts just the bytes that
    // reached the output.
    if (output->holding) {
        output->held.append(data, length);
        return kExitDone;
    }
    if (!WriteAll(output->file, data, length)) {
        return ReportSystemError("cannot write " + output->name, LastSystemError());
    }
    output->written += length;
    return kExitDone;
}

// Enough input has been accepted: what was held back goes out, and the rest follows directly.
int ReleaseOutput(Output* output)
{
    if (!output->holding) {
        return kExitDone;
    }
    output->holding = false;
    const int status = WriteOutput(output, output->held.data(), output->held.size());
    // Swapping with an empty string frees the held buffer's memory, which clear would keep.
    std::string().swap(output->held);
    return status;
}

// Checks at the end of the input may still refuse it, so only input that goes on releases output.
int ReleaseIfAccepted(uint64_t accepted, size_t nextLength, Output* output)
{
    // With both constants at 256 KiB, the first full chunk makes accepted 262144, and output is
    // released only if the next read returned bytes; an input of one chunk or less stays held
    // until FinishOutput.
    return accepted >= kHoldBack && nextLength > 0 ? ReleaseOutput(output) : kExitDone;
}

// A file with other hard links is written in place from the finished temporary file. An interrupt
// meanwhile would leave OUT half written, so it waits until the copy is done.
int CopyBackInPlace(Output* output)
{
    HoldInterrupts(true);
    const FileHandle from = ReopenTemporary(*output);
    // OUT is opened, and so emptied, only once the temporary file is open for reading, so a failed
    // reopen leaves OUT untouched.
    const FileHandle to = from == kNoFile ? kNoFile : OpenTargetInPlace(*output);
    bool copied = to != kNoFile;
    std::vector<char> buffer(copied ? (1 << 20) : 0);
    // got starts at 1 only so the loop is entered; a read of 0 bytes ends it, and any failed read
    // or write stops the copy.
    for (size_t got = 1; copied && got > 0;) {
        copied = ReadSome(from, buffer.data(), buffer.size(), &got) && WriteAll(to, buffer.data(), got);
    }
    copied = copied && FlushTarget(to);
    // The error is taken before closing, since CloseFile may overwrite it.
    const int error = LastSystemError();
    if (to != kNoFile) {
        CloseFile(to);
    }
    if (from != kNoFile) {
        CloseFile(from);
    }
    // The temporary file is removed whether or not the copy succeeded.
    RemoveTemporary(output);
    HoldInterrupts(false);
    return copied ? kExitDone : ReportSystemError("cannot write " + output->name, error);
}

int FinishOutput(Output* output)
{
    // Held bytes go out first; standard output is then left open for the process's own exit.
    int status = ReleaseOutput(output);
    if (status != kExitDone || output->file == StandardOutput()) {
        return status;
    }
    // A device or pipe opened by OpenDirect is only closed, since it has no temporary file.
    if (output->direct) {
        CloseFile(output->file);
        output->file = kNoFile;
        return kExitDone;
    }
    // The temporary file must be fully on disk with its mode before it takes OUT's place; on
    // failure OUT is left as it was.
    if (!SettleTemporary(output)) {
        const int error = LastSystemError();
        RemoveTemporary(output);
        return ReportSystemError("cannot write " + output->name, error);
    }
    if (output->linked) {
        return CopyBackInPlace(output);
    }
    if (!ReplaceTarget(output)) {
        const int error = LastSystemError();
        RemoveTemporary(output);
        return ReportSystemError("cannot write " + output->name, error);
    }
    // On POSIX a rename is durable only once the folder is flushed; a failure here is reported
    // even though OUT already holds the new content.
    return FlushFolder(output) ? kExitDone : ReportSystemError("cannot write " + output->name, LastSystemError());
}

void DiscardOutput(Output* output)
{
    // Runs after every Run, success or not. A finished output has file set to kNoFile and a direct
    // one is left alone, so only an unfinished temporary file is closed and removed.
    if (output->direct || output->file == kNoFile) {
        return;
    }
    CloseFile(output->file);
    output->file = kNoFile;
    RemoveTemporary(output);
}

// ---------------------------------------------------------------------------------------------
// Conversion

int RefuseText(const std::vector<char>& chunk, size_t length, const Options& options)
{
    // Only the first chunk is checked. An empty input, or one that begins with ".data", is refused
    // before OpenOutput, so nothing is created or touched.
    if (length == 0) {
        return Report(kExitRefused, "no text to convert: the input is empty");
    }
    // The test looks at exactly the first five bytes, so a space or any other byte before ".data"
    // lets the text through.
    if (!options.force && length >= 5 && std::memcmp(chunk.data(), ".data", 5) == 0) {
        return Report(kExitRefused, "the text has already been converted (it begins with \".data\"); "
                                    "--force converts it anyway");
    }
    return kExitDone;
}

// Holds state that spans chunks: itemsOnLine continues a word line across chunk borders, and wide
// keeps the --from decoder's place, including a character split between chunks.
struct Conversion {
    int itemsOnLine = 0;
    WideDwWriter wide;
    std::vector<char> items;   // one chunk's items, byte for byte
    std::string wideItems;     // one chunk's items with --from
};

// Converts one chunk; the count of items on the current word line carries over to the next chunk.
int ConvertChunk(const Options& options, const std::vector<char>& chunk, size_t length, Conversion* conversion,
                 Output* output)
{
    if (!options.hasEncoding) {
        // WriteDwItems returns the end of what it wrote into the items buffer, which ConvertStream
        // sized once before the first chunk.
        const char* end = WriteDwItems(chunk.data(), length, &conversion->itemsOnLine, conversion->items.data());
        return WriteOutput(output, conversion->items.data(), static_cast<size_t>(end - conversion->items.data()));
    }
    uint64_t errorOffset = 0;
    conversion->wideItems.clear();
    if (!WriteWideDwItems(&conversion->wide, chunk.data(), length, &conversion->wideItems, &errorOffset)) {
        // A refusal here can come after output was released, so Refuse adds how many bytes already
        // went out.
        return Refuse(*output, "malformed UTF-8 at byte offset " + std::to_string(errorOffset));
    }
    return WriteOutput(output, conversion->wideItems.data(), conversion->wideItems.size());
}

int WriteClosing(const Options& options, const Conversion& conversion, Output* output)
{
    uint64_t errorOffset = 0;
    // Only --from can leave a character unfinished; the closing tail is written in every mode once
    // this check passes.
    if (options.hasEncoding && !FinishWideDwItems(&conversion.wide, &errorOffset)) {
        return Refuse(*output, "malformed UTF-8 at byte offset " + std::to_string(errorOffset) +
                                   ": the input ends inside a character");
    }
    char tail[kDwTailLength];
    WriteDwTail(tail);
    return WriteOutput(output, tail, sizeof tail);
}

int WriteHeader(const Options& options, Output* output)
{
    // The header is measured first, then written into a string of exactly that size.
    std::string header(MeasureDwHeader(options.label), '\0');
    WriteDwHeader(options.label, &header[0]);
    return WriteOutput(output, header.data(), header.size());
}

int ConvertStream(const Options& options, Input* input, Output* output)
{
    std::vector<char> chunk(kChunkSize);
    size_t length = 0;
    int status = ReadChunk(input, &chunk, &length);
    if (status == kExitDone) {
        status = RefuseText(chunk, length, options);
    }
    if (status == kExitDone) {
        status = OpenOutput(options, output);
    }
    if (status == kExitDone) {
        status = WriteHeader(options, output);
    }
    // Set up even when a step above failed; the loop then does not run and the failing status is
    // returned.
    Conversion conversion;
    // Sized once from the chunk size, the items per line and kDwWriteSlack, and reused for every
    // chunk.
    conversion.items.resize(4 * kChunkSize + 4 * (kChunkSize / kDwItemsPerLine + 1) + kDwWriteSlack);
    StartWideDwWriter(&conversion.wide, options.encoding);
    uint64_t accepted = 0;
    // The loop ends when a read returns no bytes; accepted counts every input byte converted so
    // far.
    while (status == kExitDone && length > 0) {
        status = ConvertChunk(options, chunk, length, &conversion, output);
        accepted += length;
        if (status == kExitDone) {
            status = ReadChunk(input, &chunk, &length);
        }
        if (status == kExitDone) {
            status = ReleaseIfAccepted(accepted, length, output);
        }
    }
    // WriteClosing runs only after the whole input is converted, so its refusal of an unfinished
    // character still leaves a replaced OUT as it was.
    return status == kExitDone ? WriteClosing(options, conversion, output) : status;
}

int DecodeStream(const Options& options, Input* input, Output* output)
{
    std::vector<char> chunk(kChunkSize);
    size_t length = 0;
    // Unlike conversion, an empty input is not refused here; OUT is opened at once and
    // FinishDwDecoder decides on it.
    int status = ReadChunk(input, &chunk, &length);
    if (status == kExitDone) {
        status = OpenOutput(options, output);
    }
    DwDecoder decoder;
    StartDwDecoder(&decoder);
    std::string bytes;
    uint64_t accepted = 0;
    while (status == kExitDone && length > 0) {
        bytes.clear();
        if (!DecodeDwChunk(&decoder, chunk.data(), length, &bytes)) {
            // Returning here skips FinishDwDecoder; DiscardOutput in Run then removes any
            // temporary file.
            return Refuse(*output, input->name + " is not DW notation: " + decoder.error);
        }
        status = WriteOutput(output, bytes.data(), bytes.size());
        accepted += length;
        if (status == kExitDone) {
            status = ReadChunk(input, &chunk, &length);
        }
        if (status == kExitDone) {
            status = ReleaseIfAccepted(accepted, length, output);
        }
    }
    if (status != kExitDone) {
        return status;
    }
    bytes.clear();
    // End-of-input checks run last; with -o naming a regular file, a refusal here still leaves OUT
    // as it was.
    if (!FinishDwDecoder(&decoder, &bytes)) {
        return Refuse(*output, input->name + " is not DW notation: " + decoder.error);
    }
    return WriteOutput(output, bytes.data(), bytes.size());
}

int WriteStandardOutput(const char* text)
{
    if (!WriteAll(StandardOutput(), text, std::strlen(text))) {
        return ReportSystemError("cannot write standard output", LastSystemError());
    }
    return kExitDone;
}

int Run(const std::vector<std::string>& args)
{
    Options options;
    int status = ParseArguments(args, &options);
    if (status != kExitDone) {
        return status;
    }
    if (options.help || options.version) {
        // Help wins over version when both are given, and no input is opened for either.
        return WriteStandardOutput(options.help ? kUsage : kVersion);
    }
    Input input;
    status = OpenInput(options, &input);
    if (status != kExitDone) {
        return status;
    }
    Output output;
    status = options.decode ? DecodeStream(options, &input, &output) : ConvertStream(options, &input, &output);
    // The input is closed before OUT is replaced: on Windows an open file cannot be replaced.
    CloseInput(&input);
    if (status == kExitDone) {
        // FinishOutput runs only after a clean run, so on any failure OUT is never replaced.
        status = FinishOutput(&output);
    }
    DiscardOutput(&output);
    return status;
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv)
{
    // Installed before any file exists, so an interrupt at any point runs RemoveTempOnInterrupt,
    // which deletes nothing until gTempSet is 1.
    SetConsoleCtrlHandler(RemoveTempOnInterrupt, TRUE);
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) {
        // wmain receives UTF-16 arguments, so every file name arrives whole and is carried as
        // UTF-8 from here on.
        args.push_back(Narrow(argv[i], wcslen(argv[i])));
    }
    return Run(args);
}
#else
int main(int argc, char** argv)
{
    // Runs before anything opens a file, so no output or temporary file can take descriptor 0, 1
    // or 2.
    ReserveStandardStreams();
    return Run(std::vector<std::string>(argv, argv + argc));
}
#endif
