// Allocation counting for the tests that check the audio path allocates
// nothing. The global allocation functions are replaced for the whole test
// binary, but they only count on a thread that has armed them; otherwise
// they behave exactly like the C library's.
//
// malloc is replaced as well as operator new because JUCE allocates some of
// its own objects (a long MIDI message, for one) with std::malloc. The
// replacements forward to glibc's own entry points, so every block still
// comes from, and goes back to, the same allocator.

#include "AllocationCounter.h"

#include <cstddef>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VLK_COUNT_ALLOCATIONS 0
#else
#define VLK_COUNT_ALLOCATIONS 1
#endif

namespace
{
// Constant-initialised and in the executable: reading it never allocates.
thread_local bool armed = false;
thread_local long allocations = 0;

inline void noteAllocation() noexcept
{
    if (armed)
        ++allocations;
}
} // namespace

#if VLK_COUNT_ALLOCATIONS

extern "C"
{
    void* __libc_malloc(std::size_t size);
    void* __libc_calloc(std::size_t count, std::size_t size);
    void* __libc_realloc(void* pointer, std::size_t size);
    void* __libc_memalign(std::size_t alignment, std::size_t size);
    void __libc_free(void* pointer);

    void* malloc(std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    void* realloc(void* pointer, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_realloc(pointer, size);
    }

    void free(void* pointer) noexcept
    {
        __libc_free(pointer);
    }

    void* memalign(std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size) noexcept
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** out, std::size_t alignment, std::size_t size) noexcept
    {
        if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
            return 22; // EINVAL
        noteAllocation();
        void* p = __libc_memalign(alignment, size);
        if (p == nullptr)
            return 12; // ENOMEM
        *out = p;
        return 0;
    }
} // extern "C"

namespace
{
void* allocateOrThrow(std::size_t size)
{
    noteAllocation();
    if (void* p = __libc_malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    noteAllocation();
    if (void* p = __libc_memalign(static_cast<std::size_t>(alignment), size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}
void* operator new(std::size_t size, std::align_val_t a)
{
    return allocateAlignedOrThrow(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a)
{
    return allocateAlignedOrThrow(size, a);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_memalign(static_cast<std::size_t>(a), size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return __libc_memalign(static_cast<std::size_t>(a), size == 0 ? 1 : size);
}

void operator delete(void* p) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    __libc_free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    __libc_free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept
{
    __libc_free(p);
}

#endif // VLK_COUNT_ALLOCATIONS

namespace vlktest
{

bool allocationCountingWorks() noexcept
{
    return VLK_COUNT_ALLOCATIONS != 0;
}

CountAllocations::CountAllocations() noexcept : start(allocations)
{
    armed = true;
}

CountAllocations::~CountAllocations()
{
    armed = false;
}

long CountAllocations::count() const noexcept
{
    return allocations - start;
}

} // namespace vlktest
