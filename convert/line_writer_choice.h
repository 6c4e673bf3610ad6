#pragma once
// The one choice of line writer, the vector tier that the whole converter then uses: the byte
// converter's word lines, and the scans of the UTF-16 and text paths, which take vectors only
// along with a vector writer. The fastest that the processor runs is taken once; tests and fuzz
// targets may force another.

// The routines that write whole word lines, fastest first.
enum class DwLineWriter { Ssse3, Sse2, OneByOne };

bool DwLineWriterRuns(DwLineWriter writer);
// For tests only, so that each writer runs through the whole converter: makes the converter use
// this writer instead of the fastest. Refuses (false) one that the processor does not run.
bool ForceDwLineWriter(DwLineWriter writer);
DwLineWriter DwLineWriterInUse();
// Whether the writer in use takes vectors, and with it the scans before it (at least SSE2).
bool DwVectorsInUse();
