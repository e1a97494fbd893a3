#pragma once
// Counts heap allocations made by the calling thread while armed: malloc,
// calloc, realloc, the aligned allocators and every form of operator new.
// The counting replacements live in tests/plugin/AllocationCounter.cpp and
// are built only without AddressSanitizer, which replaces the allocator
// itself; `allocationCountingWorks()` says which build this is.

namespace vlktest
{

bool allocationCountingWorks() noexcept;

// Arms the count for this thread for its lifetime.
class CountAllocations
{
public:
    CountAllocations() noexcept;
    ~CountAllocations();
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;

    // Allocations this thread made since construction.
    long count() const noexcept;

private:
    long start;
};

} // namespace vlktest
