#pragma once
// Text to UNICODE DW assembler notation: every byte of the text becomes one 16-bit word item.
//
// The pieces below let a caller size and write the notation itself: the whole text at once into a
// buffer of MeasureDwNotation bytes, or in chunks (header, items with a running per-line counter,
// tail) for streaming.
#include <cstddef>
#include <string>

constexpr int kDwItemsPerLine = 24;
// The placeholder the user renames to a label of their own.
extern const char kDwPlaceholderLabel[];
// WriteDwItems stores whole words at a time and may write scratch bytes this far past the end it
// returns; a chunk buffer needs that much room beyond its measured length.
constexpr size_t kDwWriteSlack = 8;
constexpr size_t kDwTailLength = 12;

std::string ConvertToDwNotation(const std::string& text);

size_t MeasureDwNotation(const char* text, size_t length);
// Writes exactly MeasureDwNotation(text, length) bytes and returns the end.
char* WriteDwNotation(const char* text, size_t length, char* out);

size_t MeasureDwHeader(const std::string& label);
char* WriteDwHeader(const std::string& label, char* out);

// itemsOnLine is the number of items already on the current word line (0 to 23).
size_t MeasureDwItems(const char* text, size_t length, int itemsOnLine);
char* WriteDwItems(const char* text, size_t length, int* itemsOnLine, char* out);

char* WriteDwTail(char* out);

// The routines that write whole word lines; WriteDwItems takes the first that the processor runs.
enum class DwLineWriter { Ssse3, Sse2, OneByOne };
bool DwLineWriterRuns(DwLineWriter writer);
// For tests only, so that each writer runs through the whole converter: makes the converter use
// this writer instead of the fastest. Refuses (false) one that the processor does not run.
bool ForceDwLineWriter(DwLineWriter writer);
DwLineWriter DwLineWriterInUse();
// Writes lines * 24 items, each line ended by its line break, with the slack of WriteDwItems.
char* WriteDwWordLines(DwLineWriter writer, const char* text, size_t lines, char* out);
