#pragma once
// Text in one of the system's code pages to UTF-16, a block at a time, with the system's own
// tables (code_page_*.cpp: iconv, or MultiByteToWideChar on Windows). A character split across
// blocks is carried over to the next.
#include <cstddef>
#include <cstdint>
#include <string>

struct CodePageDecoder;

// Null when the system cannot decode the code page; *why then says so.
CodePageDecoder* OpenCodePage(unsigned codePage, std::string* why);
// Appends the block's units. False when a byte sequence is no character of the code page, with
// its byte offset.
bool DecodeCodePage(CodePageDecoder* decoder, const char* data, size_t length, std::u16string* units,
                    uint64_t* errorOffset);
// False when the text ends inside a character.
bool FinishCodePage(CodePageDecoder* decoder, uint64_t* errorOffset);
void CloseCodePage(CodePageDecoder* decoder);

// The code page that --from auto falls back to for a text that is not UTF-8: the ANSI code page
// on Windows; 0 elsewhere, where such a text is refused.
unsigned FallbackCodePage();
