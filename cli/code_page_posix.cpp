/*
 * Decodes a code page to UTF-16 through iconv, asking for UTF-16LE and packing each pair of output
 * bytes into one unit. Each call puts the carried bytes in front of the new block and converts it
 * in rounds through a 16 KiB buffer. A character cut off at the block's end is kept in carried for
 * the next call. offset counts the bytes consumed so far, so an error offset is counted from the
 * start of the whole text.
 */
#include "cli/code_page.h"

#include <cerrno>
#include <iconv.h>

struct CodePageDecoder {
    iconv_t converter;
    std::string carried;  // the start of a character split across blocks
    uint64_t offset;      // of the first carried byte, or of the next block
};

namespace {

// The value iconv_open returns when it fails, compared against below.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

void AppendLittleEndianUnits(const char* bytes, size_t length, std::u16string* units)
{
    // Low byte first: the output bytes 0x41 0x00 become the unit 0x0041.
    for (size_t i = 0; i + 1 < length; i += 2) {
        units->push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                               static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
}

}  // namespace

CodePageDecoder* OpenCodePage(unsigned codePage, std::string* why)
{
    // Code page 1252, for example, is asked for under the name CP1252.
    const std::string name = "CP" + std::to_string(codePage);
    const iconv_t converter = iconv_open("UTF-16LE", name.c_str());
    if (converter == kNoConverter) {
        *why = "the system's iconv does not know " + name;
        return nullptr;
    }
    return new CodePageDecoder{converter, std::string(), 0};
}

bool DecodeCodePage(CodePageDecoder* decoder, const char* data, size_t length, std::u16string* units,
                    uint64_t* errorOffset)
{
    // The carried bytes go first, so a character split across two blocks is converted whole.
    std::string input = decoder->carried;
    input.append(data, length);
    char* in = &input[0];
    size_t inLeft = input.size();
    char out[1 << 14];
    while (inLeft > 0) {
        char* to = out;
        size_t outLeft = sizeof out;
        const size_t result = iconv(decoder->converter, &in, &inLeft, &to, &outLeft);
        const int error = errno;
        AppendLittleEndianUnits(out, static_cast<size_t>(to - out), units);
        // E2BIG only means the 16 KiB buffer filled; its units are already appended, and the loop
        // converts the rest.
        if (result != static_cast<size_t>(-1) || error == E2BIG) {
            continue;
        }
        if (error == EINVAL) {
            break;  // a character that the next block finishes
        }
        *errorOffset = decoder->offset + static_cast<uint64_t>(in - input.data());
        return false;
    }
    // in now points at the unconverted tail, which is carried and counted from the next call on;
    // after EINVAL that tail is the split character.
    decoder->offset += static_cast<uint64_t>(in - input.data());
    decoder->carried.assign(in, inLeft);
    return true;
}

bool FinishCodePage(CodePageDecoder* decoder, uint64_t* errorOffset)
{
    *errorOffset = decoder->offset;
    return decoder->carried.empty();
}

void CloseCodePage(CodePageDecoder* decoder)
{
    if (decoder != nullptr) {
        iconv_close(decoder->converter);
        delete decoder;
    }
}

unsigned FallbackCodePage()
{
    return 0;
}
