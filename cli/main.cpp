// tessivar-cli: DW notation from the command line, for build scripts and anyone without a window.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "convert/dw_decode.h"
#include "convert/dw_notation.h"
#include "convert/wide_text.h"
#include "tessivar_version.h"

namespace {

const char kVersion[] = "tessivar-cli " TESSIVAR_VERSION;

const char kUsage[] =
    "Usage: tessivar-cli [options] [FILE]\n"
    "Converts FILE (standard input when FILE is absent or -) to UNICODE DW assembler notation.\n"
    "\n"
    "  -o OUT         write to OUT instead of standard output; OUT is replaced only when the\n"
    "                 whole result has been written\n"
    "  --label NAME   write NAME in place of the label placeholder \"[rename me]\"\n"
    "  --from ENC     decode the text as utf-8, cp1252 or latin1 and write UTF-16 code units\n"
    "  --force        convert even a text that begins with \".data\"\n"
    "  --decode       turn DW notation back into the bytes it declares\n"
    "  --help         show this help\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 done, 1 input refused (empty, already converted, not DW notation,\n"
    "malformed UTF-8), 2 bad usage or a file that cannot be read or written.\n";

constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;
constexpr int kExitTrouble = 2;

// Text is read and converted a piece at a time, so memory stays the same whatever the input size.
constexpr size_t kChunkSize = 1 << 18;
constexpr size_t kLongestLabel = 247;

struct Options {
    std::string inputPath = "-";
    std::string outputPath;
    std::string label = kDwPlaceholderLabel;
    bool force = false;
    bool decode = false;
    bool help = false;
    bool version = false;
    bool hasEncoding = false;
    bool hasLabel = false;
    TextEncoding encoding = TextEncoding::Latin1;
};

struct Output {
    FILE* file = nullptr;
    std::string path;      // empty for standard output
    std::string tempPath;  // written first, renamed to path when complete
};

struct Input {
    FILE* file = nullptr;
    std::string name;
};

int Report(int status, const std::string& message)
{
    std::fprintf(stderr, "tessivar-cli: %s\n", message.c_str());
    return status;
}

bool IsLabelCharacter(char c, bool first)
{
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    return letter || (digit && !first) || c == '_' || c == '@' || c == '$' || c == '?';
}

bool IsMasmIdentifier(const std::string& name)
{
    if (name.empty() || name.size() > kLongestLabel) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        if (!IsLabelCharacter(name[i], i == 0)) {
            return false;
        }
    }
    return true;
}

// Takes the value of an option given as "--name VALUE" or "--name=VALUE".
bool TakeValue(int argc, char** argv, int* i, const std::string& name, std::string* value, bool* matched)
{
    const std::string argument = argv[*i];
    *matched = false;
    if (argument == name) {
        *matched = true;
        if (*i + 1 >= argc) {
            return false;
        }
        *value = argv[++*i];
        return true;
    }
    if (name.size() > 2 && argument.compare(0, name.size() + 1, name + "=") == 0) {
        *matched = true;
        *value = argument.substr(name.size() + 1);
    }
    return true;
}

int ParseValueOption(Options* options, const std::string& name, const std::string& value)
{
    if (name == "-o") {
        options->outputPath = value;
    } else if (name == "--label") {
        if (!IsMasmIdentifier(value)) {
            return Report(kExitTrouble, "invalid label \"" + value +
                                            "\": use letters, digits, _ @ $ ?, not a digit first, at most 247 characters");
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

int ParseArguments(int argc, char** argv, Options* options)
{
    bool haveInput = false;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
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
        for (const char* name : {"-o", "--label", "--from"}) {
            std::string value;
            if (!TakeValue(argc, argv, &i, name, &value, &matched)) {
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
    if (options->decode && (options->hasLabel || options->hasEncoding || options->force)) {
        return Report(kExitTrouble, "--decode takes none of --label, --from and --force");
    }
    return kExitDone;
}

void UseBinaryStreams()
{
#ifdef _WIN32
    // No CR LF translation and no end at a 0x1A byte, in or out.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

int OpenInput(const Options& options, Input* input)
{
    if (options.inputPath == "-") {
        input->file = stdin;
        input->name = "standard input";
        return kExitDone;
    }
    input->name = options.inputPath;
    input->file = std::fopen(options.inputPath.c_str(), "rb");
    if (input->file == nullptr) {
        return Report(kExitTrouble, "cannot open " + input->name + ": " + std::strerror(errno));
    }
    return kExitDone;
}

// Fills the buffer as far as the input goes; a short count means the input has ended.
int ReadChunk(Input* input, std::vector<char>* buffer, size_t* length)
{
    *length = 0;
    while (*length < buffer->size()) {
        const size_t got = std::fread(buffer->data() + *length, 1, buffer->size() - *length, input->file);
        *length += got;
        if (got == 0) {
            break;
        }
    }
    if (std::ferror(input->file)) {
        return Report(kExitTrouble, "cannot read " + input->name + ": " + std::strerror(errno));
    }
    return kExitDone;
}

FILE* CreateExclusive(const std::string& path)
{
#ifdef _WIN32
    const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
#endif
    return fd < 0 ? nullptr : fdopen(fd, "wb");
}

int ProcessId()
{
#ifdef _WIN32
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

// The result goes to a new file beside OUT, so a failed run leaves OUT as it was.
int OpenOutput(const Options& options, Output* output)
{
    if (options.outputPath.empty()) {
        output->file = stdout;
        return kExitDone;
    }
    output->path = options.outputPath;
    for (int attempt = 0; attempt < 100; ++attempt) {
        output->tempPath = output->path + ".tmp-" + std::to_string(ProcessId()) + "-" + std::to_string(attempt);
        output->file = CreateExclusive(output->tempPath);
        if (output->file != nullptr || errno != EEXIST) {
            break;
        }
    }
    if (output->file == nullptr) {
        return Report(kExitTrouble, "cannot write " + output->path + ": " + std::strerror(errno));
    }
    return kExitDone;
}

int WriteOutput(Output* output, const char* data, size_t length)
{
    if (std::fwrite(data, 1, length, output->file) != length) {
        return Report(kExitTrouble, "cannot write " + (output->path.empty() ? "standard output" : output->path) +
                                        ": " + std::strerror(errno));
    }
    return kExitDone;
}

void DiscardOutput(Output* output)
{
    if (output->path.empty() || output->file == nullptr) {
        return;
    }
    std::fclose(output->file);
    std::remove(output->tempPath.c_str());
    output->file = nullptr;
}

bool ReplaceFile(const std::string& from, const std::string& to)
{
#ifdef _WIN32
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

int FinishOutput(Output* output)
{
    if (output->path.empty()) {
        if (std::fflush(output->file) != 0) {
            return Report(kExitTrouble, std::string("cannot write standard output: ") + std::strerror(errno));
        }
        return kExitDone;
    }
    const bool closed = std::fclose(output->file) == 0;
    output->file = nullptr;
    if (!closed || !ReplaceFile(output->tempPath, output->path)) {
        const int error = errno;
        std::remove(output->tempPath.c_str());
        return Report(kExitTrouble, "cannot write " + output->path + ": " + std::strerror(error));
    }
    return kExitDone;
}

int RefuseInput(const std::vector<char>& chunk, size_t length, const Options& options)
{
    if (length == 0) {
        return Report(kExitRefused, "no text to convert: the input is empty");
    }
    if (!options.force && length >= 5 && std::memcmp(chunk.data(), ".data", 5) == 0) {
        return Report(kExitRefused, "the text has already been converted (it begins with \".data\"); "
                                    "--force converts it anyway");
    }
    return kExitDone;
}

int ReportCutShort(uint64_t errorOffset)
{
    return Report(kExitRefused,
                  "malformed UTF-8 at byte offset " + std::to_string(errorOffset) + ": the input ends inside a character");
}

// Converts one chunk; the count of items on the current word line carries over to the next chunk.
// pending holds the header until the first chunk has converted, so a text refused there leaves
// standard output untouched.
int ConvertChunk(const Options& options, const std::vector<char>& chunk, size_t length, int* itemsOnLine,
                 WideDwWriter* wide, std::vector<char>* buffer, std::string* pending, Output* output)
{
    int status = kExitDone;
    if (!options.hasEncoding) {
        const char* end = WriteDwItems(chunk.data(), length, itemsOnLine, buffer->data());
        status = WriteOutput(output, pending->data(), pending->size());
        pending->clear();
        return status == kExitDone ? WriteOutput(output, buffer->data(), static_cast<size_t>(end - buffer->data()))
                                   : status;
    }
    uint64_t errorOffset = 0;
    if (!WriteWideDwItems(wide, chunk.data(), length, pending, &errorOffset)) {
        return Report(kExitRefused, "malformed UTF-8 at byte offset " + std::to_string(errorOffset));
    }
    const bool lastChunk = length < chunk.size();
    if (lastChunk && !FinishWideDwItems(wide, &errorOffset)) {
        return ReportCutShort(errorOffset);
    }
    status = WriteOutput(output, pending->data(), pending->size());
    pending->clear();
    return status;
}

int WriteClosing(const Options& options, const WideDwWriter& wide, Output* output)
{
    uint64_t errorOffset = 0;
    if (options.hasEncoding && !FinishWideDwItems(&wide, &errorOffset)) {
        return ReportCutShort(errorOffset);
    }
    char tail[kDwTailLength];
    WriteDwTail(tail);
    return WriteOutput(output, tail, sizeof tail);
}

int ConvertStream(const Options& options, Input* input, Output* output)
{
    std::vector<char> chunk(kChunkSize);
    size_t length = 0;
    int status = ReadChunk(input, &chunk, &length);
    if (status == kExitDone) {
        status = RefuseInput(chunk, length, options);
    }
    if (status == kExitDone) {
        status = OpenOutput(options, output);
    }
    if (status != kExitDone) {
        return status;
    }
    std::vector<char> buffer(4 * kChunkSize + 4 * (kChunkSize / kDwItemsPerLine + 1) + kDwWriteSlack);
    std::string pending(MeasureDwHeader(options.label), '\0');
    WriteDwHeader(options.label, &pending[0]);
    int itemsOnLine = 0;
    WideDwWriter wide;
    StartWideDwWriter(&wide, options.encoding);
    while (status == kExitDone && length > 0) {
        status = ConvertChunk(options, chunk, length, &itemsOnLine, &wide, &buffer, &pending, output);
        if (status == kExitDone) {
            status = ReadChunk(input, &chunk, &length);
        }
    }
    if (status == kExitDone) {
        status = WriteClosing(options, wide, output);
    }
    return status == kExitDone ? FinishOutput(output) : status;
}

int DecodeStream(const Options& options, Input* input, Output* output)
{
    std::vector<char> chunk(kChunkSize);
    size_t length = 0;
    int status = ReadChunk(input, &chunk, &length);
    if (status == kExitDone) {
        status = OpenOutput(options, output);
    }
    DwDecoder decoder;
    StartDwDecoder(&decoder);
    std::string bytes;
    while (status == kExitDone && length > 0) {
        bytes.clear();
        if (!DecodeDwChunk(&decoder, chunk.data(), length, &bytes)) {
            return Report(kExitRefused, input->name + " is not DW notation: " + decoder.error);
        }
        status = WriteOutput(output, bytes.data(), bytes.size());
        if (status == kExitDone) {
            status = ReadChunk(input, &chunk, &length);
        }
    }
    if (status != kExitDone) {
        return status;
    }
    bytes.clear();
    if (!FinishDwDecoder(&decoder, &bytes)) {
        return Report(kExitRefused, input->name + " is not DW notation: " + decoder.error);
    }
    status = WriteOutput(output, bytes.data(), bytes.size());
    return status == kExitDone ? FinishOutput(output) : status;
}

int Run(int argc, char** argv)
{
    Options options;
    int status = ParseArguments(argc, argv, &options);
    if (status != kExitDone) {
        return status;
    }
    if (options.help || options.version) {
        std::fputs(options.help ? kUsage : kVersion, stdout);
        std::fputs(options.help ? "" : "\n", stdout);
        return kExitDone;
    }
    UseBinaryStreams();
    Input input;
    status = OpenInput(options, &input);
    if (status != kExitDone) {
        return status;
    }
    Output output;
    status = options.decode ? DecodeStream(options, &input, &output) : ConvertStream(options, &input, &output);
    DiscardOutput(&output);
    if (input.file != stdin) {
        std::fclose(input.file);
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    return Run(argc, argv);
}
