// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Nobrel developers
#include "markdown/markdown_parser_memory.h"

#include <cmark-gfm.h>

#include <sys/mman.h>

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace nobrel::editor {

namespace {

// Every piece starts on a 16-byte boundary behind a 16-byte header holding
// its size, which realloc needs to copy the old contents.
constexpr size_t alignment = 16;
constexpr size_t headerSize = 16;
constexpr size_t firstRegionSize = size_t(64) * 1024;
constexpr size_t largestRegionSize = size_t(16) * 1024 * 1024;
// Regions this large are mapped directly, on huge-page boundaries: a large
// read touches tens of megabytes of fresh memory, and faulting it in 4 KiB
// at a time cost more than the parse itself on virtual machines.
constexpr size_t hugePageSize = size_t(2) * 1024 * 1024;

constexpr size_t roundUp(size_t size, size_t to = alignment)
{
    return (size + to - 1) & ~(to - 1);
}

// Under AddressSanitizer, memory of the regions that is not handed out, or
// was given back, is marked unreadable, so that the fuzzer still catches the
// parser reading a freed piece. Both are no-ops in other builds.
void markUnusable(const void *from, size_t size)
{
    ASAN_POISON_MEMORY_REGION(from, size);
}

void markUsable(const void *from, size_t size)
{
    ASAN_UNPOISON_MEMORY_REGION(from, size);
}

struct Region
{
    Region *previous;
    size_t size; ///< bytes usable after this header
    void *mapping; ///< the mapping to unmap, or null when the region came from malloc
    size_t mappingSize;
};
constexpr size_t regionHeaderSize = roundUp(sizeof(Region));

[[noreturn]] void outOfMemory()
{
    // What cmark-gfm's own allocator does: it cannot report a failure.
    std::fputs("[cmark] out of memory while reading Markdown, aborting\n", stderr);
    std::abort();
}

Region *mapRegion(size_t size)
{
    const size_t length = roundUp(regionHeaderSize + size, hugePageSize);
    void *mapping = mmap(nullptr, length + hugePageSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        return nullptr;
    // Trim the mapping to an aligned run so that whole huge pages fit in it.
    const auto begin = reinterpret_cast<uintptr_t>(mapping);
    const uintptr_t aligned = roundUp(begin, hugePageSize);
    if (aligned > begin)
        munmap(mapping, aligned - begin);
    const size_t tail = (begin + length + hugePageSize) - (aligned + length);
    if (tail > 0)
        munmap(reinterpret_cast<void *>(aligned + length), tail);
    madvise(reinterpret_cast<void *>(aligned), length, MADV_HUGEPAGE);
    auto *region = reinterpret_cast<Region *>(aligned);
    region->size = length - regionHeaderSize;
    region->mapping = region;
    region->mappingSize = length;
    return region;
}

void freeRegion(Region *region)
{
    markUsable(reinterpret_cast<char *>(region) + regionHeaderSize, region->size);
    if (region->mapping)
        munmap(region->mapping, region->mappingSize);
    else
        std::free(region);
}

struct ThreadRegions
{
    int depth = 0;
    Region *current = nullptr;
    char *next = nullptr;
    char *end = nullptr;
    char *last = nullptr; ///< the most recent piece, which may grow or shrink in place
    char *zeroFrom = nullptr; ///< the current region is known to hold zeros from here on
    size_t nextRegionSize = firstRegionSize;
    Region *spare = nullptr; ///< one first-size region kept for the next short read

    ~ThreadRegions()
    {
        releaseAll();
        if (spare)
            freeRegion(spare);
    }

    void addRegion(size_t needed)
    {
        const size_t size = std::max(nextRegionSize, needed);
        Region *region = nullptr;
        bool zeroed = false;
        if (size == firstRegionSize && spare) {
            region = spare;
            spare = nullptr;
        } else if (size >= hugePageSize && (region = mapRegion(size))) {
            zeroed = true;
        } else {
            region = static_cast<Region *>(std::malloc(regionHeaderSize + size));
            if (!region)
                outOfMemory();
            region->size = size;
            region->mapping = nullptr;
        }
        region->previous = current;
        current = region;
        next = reinterpret_cast<char *>(region) + regionHeaderSize;
        end = next + region->size;
        zeroFrom = zeroed ? next : end;
        last = nullptr;
        markUnusable(next, region->size);
        nextRegionSize = std::min(nextRegionSize * 2, largestRegionSize);
    }

    void advanceTo(char *to)
    {
        next = to;
        zeroFrom = std::max(zeroFrom, to);
    }

    void *allocate(size_t size, bool zeroed)
    {
        if (size > SIZE_MAX / 2)
            outOfMemory();
        if (void *reused = takeFreed(size, zeroed))
            return reused;
        const size_t needed = headerSize + roundUp(size);
        if (!current || size_t(end - next) < needed)
            addRegion(needed);
        char *piece = next + headerSize;
        markUsable(next, headerSize + size);
        // Memory above the zero mark has never been handed out.
        if (zeroed && piece < zeroFrom)
            std::memset(piece, 0, std::min(size, size_t(zeroFrom - piece)));
        *reinterpret_cast<size_t *>(next) = size;
        last = piece;
        advanceTo(next + needed);
        return piece;
    }

    static size_t sizeOf(void *piece) { return *reinterpret_cast<size_t *>(static_cast<char *>(piece) - headerSize); }

    void *reallocate(void *piece, size_t size)
    {
        if (!piece)
            return allocate(size, false);
        const size_t old = sizeOf(piece);
        if (piece == last && size <= SIZE_MAX / 2 && size_t(end - last) >= roundUp(size)) {
            markUnusable(last, roundUp(old));
            markUsable(last, size);
            *reinterpret_cast<size_t *>(last - headerSize) = size;
            advanceTo(last + roundUp(size));
            return piece;
        }
        if (size <= old)
            return piece;
        void *moved = allocate(size, false);
        std::memcpy(moved, piece, old);
        markUnusable(piece, old); // the old piece is gone, as after a realloc that moves
        return moved;
    }

    void release(void *piece)
    {
        if (piece)
            markUnusable(piece, sizeOf(piece));
        // The latest piece goes back at once (delimiters and scratch
        // buffers are often freed right after they are made); a small one
        // is kept for the next piece of its size; the rest waits for the end
        // of the read.
        if (piece && piece == last) {
            next = last - headerSize;
            last = nullptr;
        } else if (piece) {
            keepFreed(piece);
        }
    }

    // Small pieces freed during a parse, by size class: the nodes of text
    // that emphasis and the merging of text replace are about a quarter of
    // a parse's memory, and the nodes made after them fit in their place.
    // Held apart from the pieces, so that they stay unreadable to the
    // sanitizer while they are free.
    static constexpr size_t largestReused = 512;
    std::vector<void *> freed[largestReused / alignment + 1];

    void keepFreed(void *piece)
    {
        const size_t size = roundUp(sizeOf(piece));
        if (size <= largestReused)
            freed[size / alignment].push_back(piece);
    }

    void *takeFreed(size_t size, bool zeroed)
    {
        const size_t rounded = roundUp(size);
        if (rounded > largestReused || rounded == 0)
            return nullptr;
        std::vector<void *> &list = freed[rounded / alignment];
        if (list.empty())
            return nullptr;
        char *piece = static_cast<char *>(list.back());
        list.pop_back();
        markUsable(piece - headerSize, headerSize + size);
        *reinterpret_cast<size_t *>(piece - headerSize) = size;
        if (zeroed)
            std::memset(piece, 0, size);
        return piece;
    }

    void releaseAll()
    {
        while (current) {
            Region *previous = current->previous;
            if (current->size == firstRegionSize && !current->mapping && !spare)
                spare = current;
            else
                freeRegion(current);
            current = previous;
        }
        next = end = last = zeroFrom = nullptr;
        for (std::vector<void *> &list : freed)
            list.clear();
        nextRegionSize = firstRegionSize;
    }
};

thread_local ThreadRegions regions;

void *regionCalloc(size_t count, size_t size)
{
    if (size != 0 && count > SIZE_MAX / size)
        outOfMemory();
    return regions.allocate(count * size, true);
}

void *regionRealloc(void *piece, size_t size)
{
    return regions.reallocate(piece, size);
}

void regionFree(void *piece)
{
    regions.release(piece);
}

cmark_mem regionAllocator = {regionCalloc, regionRealloc, regionFree};

} // namespace

MarkdownParserMemory::MarkdownParserMemory()
{
    ++regions.depth;
}

MarkdownParserMemory::~MarkdownParserMemory()
{
    if (--regions.depth == 0)
        regions.releaseAll();
}

cmark_mem *MarkdownParserMemory::allocator()
{
    return &regionAllocator;
}

} // namespace nobrel::editor
