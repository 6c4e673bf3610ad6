/*
 * Carries the result to standard output or to OUT, holding direct output back in memory until
 * enough input is accepted, or until the end once HoldOutputToEnd is called. When output is held
 * to the end and the held bytes pass kHoldBack, they and every later write go to a scratch file,
 * which ReleaseSpool sends on in pieces. OpenOutput comes first, then WriteOutput calls, then
 * FinishOutput on success or DiscardOutput after a failure.
 */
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

int WriteSpool(Output* output, const char* data, size_t length)
{
    if (!WriteAll(output->spool, data, length)) {
        const int error = LastSystemError();
        return ReportSystemError("cannot write the scratch file that holds the output back", error);
    }
    return kExitDone;
}

// The bytes held so far go into the scratch file first, so the output keeps its order; holding is
// set again so that ReleaseOutput still sends it all on.
int StartSpool(Output* output)
{
    output->spool = OpenScratchFile();
    if (output->spool == kNoFile) {
        const int error = LastSystemError();
        return ReportSystemError("cannot make a scratch file to hold the output back", error);
    }
    const std::string held = TakeHeldOutput(&output->hold);
    output->hold.holding = true;
    return WriteSpool(output, held.data(), held.size());
}

void CloseSpool(Output* output)
{
    if (output->spool != kNoFile) {
        CloseFile(output->spool);
        output->spool = kNoFile;
    }
}

// The scratch file's bytes go out in pieces, so memory stays bounded.
int ReleaseSpool(Output* output)
{
    // The spool is cleared before anything is written, so each WriteOutput below goes on past the
    // scratch file rather than back into it.
    const FileHandle spool = output->spool;
    output->spool = kNoFile;
    if (!RewindFile(spool)) {
        const int error = LastSystemError();
        CloseFile(spool);
        return ReportSystemError("cannot read back the scratch file that held the output", error);
    }
    std::string piece(kHoldBack, '\0');
    int status = kExitDone;
    // got starts at 1 only to enter the loop; a read of zero bytes ends it, and so does any
    // failure.
    for (size_t got = 1; status == kExitDone && got > 0;) {
        if (!ReadSome(spool, &piece[0], piece.size(), &got)) {
            const int error = LastSystemError();
            status = ReportSystemError("cannot read back the scratch file that held the output", error);
        } else {
            status = WriteOutput(output, piece.data(), got);
        }
    }
    CloseFile(spool);
    return status;
}

// What was held back goes out, and the rest follows directly.
int ReleaseOutput(Output* output)
{
    if (!output->hold.holding) {
        return kExitDone;
    }
    const std::string held = TakeHeldOutput(&output->hold);
    if (output->spool != kNoFile) {
        return ReleaseSpool(output);
    }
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
    // A file written through a temporary file is not held back, since it takes OUT's place only
    // once it is whole.
    output->hold.holding = output->direct;
    return status;
}

int WriteOutput(Output* output, const char* data, size_t length)
{
    if (output->spool != kNoFile) {
        return WriteSpool(output, data, length);
    }
    if (HoldOutput(&output->hold, data, length)) {
        // Spooling starts only when output is held to the end and the held bytes pass kHoldBack;
        // otherwise held bytes wait in memory.
        return output->holdToEnd && output->hold.held.size() > kHoldBack ? StartSpool(output) : kExitDone;
    }
    const int status = output->toFile ? WriteOutputFile(data, length) : WriteStandardOutput(*output, data, length);
    if (status == kExitDone) {
        // Only bytes that actually went out are counted, and Refuse reports this count.
        output->written += length;
    }
    return status;
}

int ReleaseIfAccepted(uint64_t accepted, size_t nextLength, Output* output)
{
    return IsEnoughAccepted(accepted, nextLength) ? ReleaseOutput(output) : kExitDone;
}

void HoldOutputToEnd(Output* output)
{
    output->holdToEnd = true;
}

int FinishOutput(Output* output)
{
    // Held bytes are released before the file is finished, so they reach it; standard output needs
    // no finishing.
    const int status = ReleaseOutput(output);
    if (status != kExitDone || !output->toFile) {
        return status;
    }
    return FinishOutputFile();
}

void DiscardOutput(Output* output)
{
    CloseSpool(output);
    if (output->toFile) {
        DiscardOutputFile();
    }
}

int Refuse(const Output& output, std::string message)
{
    // For example, after 120 bytes on standard output the message gains " (120 bytes were already
    // written to standard output)".
    if (output.direct && output.written > 0) {
        message += " (" + std::to_string(output.written) + " bytes were already written to " + output.name + ")";
    }
    return Report(kExitRefused, message);
}
