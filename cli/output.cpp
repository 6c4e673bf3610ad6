#include "cli/output.h"

#include "cli/exit_status.h"
#include "cli/file_io.h"
#include "cli/messages.h"
#include "cli/output_file.h"

namespace {

int WriteStandardOutput(const Output& output, const char* data, size_t length)
{
    if (!WriteAll(StandardOutput(), data, length)) {
        const int error = LastSystemError();
        return ReportSystemError("cannot write " + output.name, error);
    }
    return kExitDone;
}

// What was held back goes out, and the rest follows directly.
int ReleaseOutput(Output* output)
{
    if (!output->hold.holding) {
        return kExitDone;
    }
    const std::string held = TakeHeldOutput(&output->hold);
    return WriteOutput(output, held.data(), held.size());
}

}  // namespace

int OpenOutput(const std::string& path, Output* output)
{
    if (path == "-") {
        output->name = "standard output";
        output->direct = true;
        output->hold.holding = true;
        return kExitDone;
    }
    output->name = path;
    output->toFile = true;
    const int status = OpenOutputFile(path, &output->direct);
    output->hold.holding = output->direct;
    return status;
}

int WriteOutput(Output* output, const char* data, size_t length)
{
    if (HoldOutput(&output->hold, data, length)) {
        return kExitDone;
    }
    const int status = output->toFile ? WriteOutputFile(data, length) : WriteStandardOutput(*output, data, length);
    if (status == kExitDone) {
        output->written += length;
    }
    return status;
}

int ReleaseIfAccepted(uint64_t accepted, size_t nextLength, Output* output)
{
    return IsEnoughAccepted(accepted, nextLength) ? ReleaseOutput(output) : kExitDone;
}

int FinishOutput(Output* output)
{
    const int status = ReleaseOutput(output);
    if (status != kExitDone || !output->toFile) {
        return status;
    }
    return FinishOutputFile();
}

void DiscardOutput(Output* output)
{
    if (output->toFile) {
        DiscardOutputFile();
    }
}

int Refuse(const Output& output, std::string message)
{
    if (output.direct && output.written > 0) {
        message += " (" + std::to_string(output.written) + " bytes were already written to " + output.name + ")";
    }
    return Report(kExitRefused, message);
}
