/*
 * Parses the arguments and answers --help or --version directly. Otherwise it opens the input and
 * runs one of three stream converters (decode, table or plain conversion) into one Output. The
 * input is closed before the output is finished. FinishOutput runs only after a successful
 * conversion, while DiscardOutput follows it on every path that got past opening the input.
 */
#include "cli/run.h"

#include <cstring>

#include "cli/convert_loops.h"
#include "cli/convert_table.h"
#include "cli/exit_status.h"
#include "cli/file_io.h"
#include "cli/input.h"
#include "cli/messages.h"
#include "cli/options.h"
#include "cli/output.h"
#include "cli/usage.h"

namespace {

int WriteStandardOutput(const char* text)
{
    if (!WriteAll(StandardOutput(), text, std::strlen(text))) {
        // The error is read right after the failed write, before any other call can replace it.
        const int error = LastSystemError();
        return ReportSystemError("cannot write standard output", error);
    }
    return kExitDone;
}

}  // namespace

int Run(const std::vector<std::string>& args)
{
    Options options;
    std::string refusal;
    int status = ParseArguments(args, &options, &refusal);
    if (status != kExitDone) {
        return Report(status, refusal);
    }
    // When both flags are set, help wins: kUsage is written.
    if (options.help || options.version) {
        return WriteStandardOutput(options.help ? kUsage : kVersion);
    }
    Input input;
    status = OpenInput(options.inputPath, &input);
    // OpenInput's status is returned as it stands, without going through Report here.
    if (status != kExitDone) {
        return status;
    }
    Output output;
    if (options.decode) {
        status = DecodeStream(options, &input, &output);
    } else if (options.table) {
        status = ConvertTableStream(options, &input, &output);
    } else {
        status = ConvertStream(options, &input, &output);
    }
    // The input is closed before OUT is replaced: on Windows an open file cannot be replaced.
    CloseInput(&input);
    // A refused or failed conversion keeps its own status and never reaches FinishOutput.
    if (status == kExitDone) {
        status = FinishOutput(&output);
    }
    // This runs on every path past a successful open, including after FinishOutput.
    DiscardOutput(&output);
    return status;
}
