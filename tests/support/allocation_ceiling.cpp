/*
 * Replaces the global operator new so that, while an AllocationCeiling lives, any single request
 * above its byte count is refused, counted and answered with the chosen exception. The constructor
 * resets the count, and the destructor lifts the ceiling back to SIZE_MAX.
 */
#include "tests/support/allocation_ceiling.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace {
std::atomic<size_t> g_ceiling{SIZE_MAX};
std::atomic<int> g_failure{AllocationCeiling::BadAlloc};
std::atomic<int> g_refused{0};
}  // namespace

AllocationCeiling::AllocationCeiling(size_t bytes, Failure failure)
{
    g_refused = 0;
    g_failure = failure;
    g_ceiling = bytes;
}

AllocationCeiling::~AllocationCeiling()
{
    g_ceiling = SIZE_MAX;
}

int AllocationCeiling::Refused() const
{
    return g_refused;
}

// The library's operator new but for the ceiling; the library's operator delete frees with free().
void* operator new(std::size_t size)
{
    if (size > g_ceiling) {
        ++g_refused;
        if (g_failure == AllocationCeiling::LengthError)
            throw std::length_error("longer than the test's allocation ceiling");
        throw std::bad_alloc();
    }
    for (;;) {
        // A zero-byte request still asks malloc for one byte, because a null result from malloc(0)
        // would otherwise look like a failure to this loop.
        if (void* memory = std::malloc(size != 0 ? size : 1))
            return memory;
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
            throw std::bad_alloc();
        handler();
    }
}
