/*
 * Picks the line writer tier in use from a list ordered fastest first, taking the first whose
 * processor check passes; this choice is made once and cached. A caller may force any compiled
 * tier the processor runs, which then overrides the cached choice. Lookups by writer fall back to
 * the one-by-one tier.
 */
#include "core/tier_choice.h"

#include "core/tier.h"
#include "core/x86_vectors.h"

namespace line_writers {
namespace {

// Fastest first: the first that the processor runs is the one in use.
const LineWriterTier* const kTiers[] = {
#if defined(TESSIVAR_X86_WIDE_VECTORS)
    &kAvx512LineWriter,
    &kAvx2LineWriter,
#endif
#if defined(TESSIVAR_X86_VECTORS)
    &kSsse3LineWriter,
    &kSse2LineWriter,
#endif
    &kOneByOneLineWriter,
};

// Returns null when that writer's tier is not compiled into this build, for instance a wide-vector
// tier without the wide-vector macro.
const LineWriterTier* FindTier(DwLineWriter writer)
{
    for (const LineWriterTier* tier : kTiers) {
        if (tier->writer == writer) {
            return tier;
        }
    }
    return nullptr;
}

const LineWriterTier* ChooseTier()
{
    for (const LineWriterTier* tier : kTiers) {
        if (tier->runs()) {
            return tier;
        }
    }
    return &kOneByOneLineWriter;
}

const LineWriterTier* gForcedTier = nullptr;

}  // namespace

const LineWriterTier& LineWriterTierInUse()
{
    // The processor checks run only on the first call; a tier forced afterwards takes precedence
    // over this cached choice.
    static const LineWriterTier* const fastest = ChooseTier();
    return gForcedTier != nullptr ? *gForcedTier : *fastest;
}

const LineWriterTier& LineWriterTierOf(DwLineWriter writer)
{
    const LineWriterTier* tier = FindTier(writer);
    return tier != nullptr ? *tier : kOneByOneLineWriter;
}

}  // namespace line_writers

bool DwLineWriterRuns(DwLineWriter writer)
{
    const line_writers::LineWriterTier* tier = line_writers::FindTier(writer);
    return tier != nullptr && tier->runs();
}

bool ForceDwLineWriter(DwLineWriter writer)
{
    // Refuses a writer that is absent from this build or that the processor cannot run, keeping
    // whatever tier was in use before.
    if (!DwLineWriterRuns(writer)) {
        return false;
    }
    line_writers::gForcedTier = line_writers::FindTier(writer);
    return true;
}

DwLineWriter DwLineWriterInUse()
{
    return line_writers::LineWriterTierInUse().writer;
}

bool DwVectorsInUse()
{
    return DwLineWriterInUse() != DwLineWriter::OneByOne;
}
