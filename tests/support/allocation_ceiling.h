#pragma once
// A ceiling on single allocations through operator new, in the test exe that uses it (this file's
// operator new replaces the library's there). While an AllocationCeiling lives, asking for more
// than its bytes at once fails as the program's allocations fail when the process has no piece of
// address space that large: std::bad_alloc; or, with LengthError, as a string asked to grow past
// its max_size(): std::length_error. A 32-bit process runs out at a few hundred megabytes; under a
// ceiling a text of some kilobytes stands for one of that size, without gigabytes in the editor.
#include <cstddef>

class AllocationCeiling {
public:
    enum Failure { BadAlloc, LengthError };

    AllocationCeiling(size_t bytes, Failure failure);
    ~AllocationCeiling();
    AllocationCeiling(const AllocationCeiling&) = delete;
    AllocationCeiling& operator=(const AllocationCeiling&) = delete;

    // How many allocations were refused since the ceiling was set.
    int Refused() const;
};
