#pragma once
// The converter's vector routines for x86: SSE2 and SSSE3 intrinsics, each routine marked with
// what it needs, so that the 32-bit tree, built for processors without SSE2, carries them too and
// picks one at run time. The 64-bit trees carry AVX2 and AVX-512 routines as well, marked the same
// way rather than built with wider flags, so that no inline function of a shared header is ever
// compiled for a wider processor than the one the program starts on.
#if defined(__i386__) || defined(__x86_64__)
#define TESSIVAR_X86_VECTORS 1
#include <emmintrin.h>
#include <tmmintrin.h>
#define WITH_SSE2 __attribute__((target("sse2")))
#define WITH_SSSE3 __attribute__((target("ssse3")))
#if defined(__i386__)
// 32-bit Windows calls a window procedure with the stack only 4-byte aligned, while vectors are
// spilled to it with aligned moves: the routines that the plain code calls realign it.
#define FROM_PLAIN_CODE __attribute__((force_align_arg_pointer))
#else
#define FROM_PLAIN_CODE
#endif
#endif

#if defined(__x86_64__)
#define TESSIVAR_X86_WIDE_VECTORS 1
// GCC 12 takes the deliberately undefined vectors inside some AVX-512 intrinsics for uninitialised
// ones once they are inlined; its warnings point into the header, so they are silenced there.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#define WITH_AVX2 __attribute__((target("avx2,bmi,bmi2,popcnt")))
#define WITH_AVX512 \
    __attribute__((target("avx2,bmi,bmi2,popcnt,avx512f,avx512bw,avx512vl,avx512vbmi,avx512vbmi2")))
#endif
