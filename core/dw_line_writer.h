#pragma once
// The tiers, named by their line writers, fastest first.
enum class DwLineWriter { Ssse3, Sse2, OneByOne };
