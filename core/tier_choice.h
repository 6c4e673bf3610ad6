#pragma once
// The one choice of tier that the whole converter then uses: its line writer for the byte
// converter's word lines, and its scans for the UTF-16 and text paths. The fastest that the
// processor runs is taken once; tests and fuzz targets may force another.
#include "core/dw_line_writer.h"

bool DwLineWriterRuns(DwLineWriter writer);
// For tests only, so that each writer runs through the whole converter: makes the converter use
// this writer instead of the fastest. Refuses (false) one that the processor does not run.
bool ForceDwLineWriter(DwLineWriter writer);
DwLineWriter DwLineWriterInUse();
// Whether the tier in use takes vectors, in its line writer and in its scans (at least SSE2).
bool DwVectorsInUse();
