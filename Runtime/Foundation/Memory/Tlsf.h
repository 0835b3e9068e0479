#pragma once

#include <cstddef>

// Two-level segregated fit heap over one caller-supplied pool. Allocation and release take constant
// time. The control structure lives at the start of the pool memory, so the control handle is the
// pool's start. Not thread-safe: the owner serialises calls on one pool.
//
// Granularity 8 bytes, blocks of 24 bytes up to 2^32 bytes, a used block costs 8 bytes of header.
using tlsf_t = void*;
using tlsf_walker = void (*)(void* ptr, size_t size, int used, void* user);

// Builds a heap in `bytes` bytes of 8-byte aligned memory (owned by the caller, who releases it after
// tlsf_destroy). Null when the pool is too small or too large for one heap.
tlsf_t tlsf_create(void* mem, size_t bytes);
// Nothing to release; the memory goes back to whoever supplied it.
void tlsf_destroy(tlsf_t tlsf);

// `align` must be a power of two. Null when no free block can hold the request.
void* tlsf_memalign(tlsf_t tlsf, size_t align, size_t bytes);
// Size 0 frees and returns null; a null pointer allocates. Grows or shrinks in place when it can.
// On failure returns null and the old block stays valid.
void* tlsf_realloc(tlsf_t tlsf, void* ptr, size_t align, size_t size);
void tlsf_free(tlsf_t tlsf, void* ptr);

// Usable bytes of a block; 0 for null.
size_t tlsf_block_size(void* ptr);

// 0 when the free lists, bitmaps and physical chain are consistent, otherwise minus the number of
// inconsistencies found.
int tlsf_check(tlsf_t tlsf);

// Calls the walker for every physical block of the pool; without a walker, prints each block.
void tlsf_walk_heap(tlsf_t tlsf, tlsf_walker walker, void* user);

// Pool memory that the control structure and the pool's own headers take (8-byte pointers).
constexpr size_t kTlsfPoolOverhead = 6552;
