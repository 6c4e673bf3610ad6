/*
 * Opens the input, fills fixed-size buffers from it until each is full or the input ends, and
 * closes it only when this code opened it, so standard input stays open.
 */
#include "cli/input.h"

#include "cli/exit_status.h"
#include "cli/messages.h"

int OpenInput(const std::string& path, Input* input)
{
    if (path == "-") {
        input->file = StandardInput();
        input->name = "standard input";
        return kExitDone;
    }
    input->name = path;
    input->file = OpenForReading(path);
    if (input->file == kNoFile) {
        const int error = LastSystemError();
        return ReportSystemError("cannot open " + input->name, error);
    }
    input->owned = true;
    return kExitDone;
}

int ReadChunk(Input* input, std::vector<char>* buffer, size_t* length)
{
    *length = 0;
    // A pipe or terminal may hand over fewer bytes per read, so reading repeats until the buffer
    // is full or a read returns nothing.
    while (*length < buffer->size()) {
        size_t got = 0;
        if (!ReadSome(input->file, buffer->data() + *length, buffer->size() - *length, &got)) {
            const int error = LastSystemError();
            return ReportSystemError("cannot read " + input->name, error);
        }
        if (got == 0) {
            break;
        }
        *length += got;
    }
    return kExitDone;
}

int ReadOnto(Input* input, std::vector<char>* chunk, size_t* length, std::vector<char>* spare)
{
    size_t more = 0;
    const int status = ReadChunk(input, spare, &more);
    // The chunk is cut back to its held bytes before the new ones go on: 1000 held and 500 more
    // leave 1500.
    chunk->resize(*length);
    chunk->insert(chunk->end(), spare->begin(), spare->begin() + static_cast<ptrdiff_t>(more));
    *length += more;
    return status;
}

void CloseInput(Input* input)
{
    if (input->owned) {
        CloseFile(input->file);
        input->owned = false;
    }
}
