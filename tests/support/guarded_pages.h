#pragma once

#include <cstddef>
#include <cstdint>

namespace zyn::test {

// Whole pages for at least `bytes` bytes, between two stretches that cannot be read or written.
class GuardedPages {
public:
    explicit GuardedPages(size_t bytes);
    ~GuardedPages();
    GuardedPages(const GuardedPages&) = delete;
    GuardedPages& operator=(const GuardedPages&) = delete;

    uint8_t* begin() const { return begin_; }
    uint8_t* end() const { return begin_ + size_; }

private:
    size_t size_;
    uint8_t* begin_;
};

}  // namespace zyn::test
