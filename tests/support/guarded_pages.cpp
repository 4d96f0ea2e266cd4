/*
 * Reserves one inaccessible stretch of address space and opens only its middle, so that an access
 * beyond either end faults at once.
 */
#include "tests/support/guarded_pages.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

namespace zyn::test {
namespace {

constexpr size_t kPage = 4096;
constexpr size_t kGuard = 16 * kPage;  // wide enough that a stray row of a picture lands in it

#ifdef _WIN32
void* reserve(size_t bytes) { return VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS); }
bool open(void* pages, size_t bytes) { return VirtualAlloc(pages, bytes, MEM_COMMIT, PAGE_READWRITE) != nullptr; }
// MEM_RELEASE demands a size of 0 and frees the whole reservation.
void release(void* pages, size_t) { VirtualFree(pages, 0, MEM_RELEASE); }
#else
void* reserve(size_t bytes) { return mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0); }
bool open(void* pages, size_t bytes) { return mprotect(pages, bytes, PROT_READ | PROT_WRITE) == 0; }
void release(void* pages, size_t bytes) { munmap(pages, bytes); }
#endif

}  // namespace

// Rounds up to more than was asked: 0 bytes get one page, 4096 get two. The start depends on
// size_, which must stay declared first.
GuardedPages::GuardedPages(size_t bytes)
    : size_((bytes / kPage + 1) * kPage), begin_(static_cast<uint8_t*>(reserve(size_ + 2 * kGuard)) + kGuard) {
    if (!open(begin_, size_)) std::abort();
}

// Steps back over the guard to the address that reserve returned.
GuardedPages::~GuardedPages() { release(begin_ - kGuard, size_ + 2 * kGuard); }

}  // namespace zyn::test
