/*
 * Replaces the global operator new and delete for the whole program, so that plain allocations
 * pass through one function that counts them per thread and takes its memory from malloc.
 */
#include "allocation_counter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local std::size_t allocation_count = 0;

void* counted_allocation(std::size_t size) {
    ++allocation_count;
    // malloc(0) may return null without having failed, while operator new must give a non-null
    // pointer, so size 0 asks for one byte.
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    throw std::bad_alloc();
}
}  // namespace

std::size_t handoff_tests::allocations_on_this_thread() {
    return allocation_count;
}

void* operator new(std::size_t size) {
    return counted_allocation(size);
}
void* operator new[](std::size_t size) {
    return counted_allocation(size);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
