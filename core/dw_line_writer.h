#pragma once
// The tiers, named by their line writers, fastest first.
enum class DwLineWriter { Avx512, Avx2, Ssse3, Sse2, OneByOne };
