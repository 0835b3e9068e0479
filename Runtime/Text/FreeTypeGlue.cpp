/*
 * Runs FreeType on the engine's memory manager by handing it a record of three callbacks.
 * InitEngineFreeType makes a heap copy of a template record, builds the library on it and enters
 * the pair in a list. DoneEngineFreeType finds the record in that list, destroys the library and
 * then frees the record. The list has no lock, so the two calls must not overlap.
 */
#include "Runtime/Text/FreeTypeGlue.h"

#include FT_MODULE_H

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
constexpr int kFreeTypeAlignment = 16;

void* FreeTypeAllocate(FT_Memory, long size)
{
    return MemAlloc(static_cast<size_t>(size), kFreeTypeAlignment, MemoryLabel::Font, kAllocateOptionNone, "", __LINE__);
}

void FreeTypeFree(FT_Memory, void* block)
{
    MemFree(block, MemoryLabel::Font);
}

void* FreeTypeReallocate(FT_Memory, long, long newSize, void* block)
{
    return MemRealloc(block, static_cast<size_t>(newSize), kFreeTypeAlignment, MemoryLabel::Font, kAllocateOptionNone, "", __LINE__);
}

const FT_MemoryRec_ s_EngineMemory = {nullptr, FreeTypeAllocate, FreeTypeFree, FreeTypeReallocate};

// FreeType keeps a library's memory record where only its own sources reach; the glue remembers
// which record each live library was made on.
struct LibraryMemory
{
    FT_Library library;
    FT_MemoryRec_* memory;
};
dynamic_array<LibraryMemory>& LiveLibraries()
{
    static dynamic_array<LibraryMemory> s_Libraries(MemoryLabel::Font);
    return s_Libraries;
}
} // namespace

const FT_MemoryRec_& GetEngineFreeTypeMemory()
{
    return s_EngineMemory;
}

FT_Error InitEngineFreeType(FT_Library* library, const FT_MemoryRec_& memoryTemplate)
{
    // The library keeps a pointer to this record and allocates through it for its whole life, so a
    // record on the stack would not do.
    auto* memory = static_cast<FT_MemoryRec_*>(
        MemAlloc(sizeof(FT_MemoryRec_), kFreeTypeAlignment, MemoryLabel::Font, kAllocateOptionQuiet, "", __LINE__));
    if (memory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return FT_Err_Unimplemented_Feature;
    }
    *memory = memoryTemplate;
    const FT_Error error = FT_New_Library(memory, library);
    if (error != 0)
    {
        MemFree(memory, MemoryLabel::Font);
        return error;
    }
    // FT_New_Library gives a library without modules; before this call it has no font drivers or
    // rasterizers.
    FT_Add_Default_Modules(*library);
    LiveLibraries().push_back(LibraryMemory{*library, memory});
    return 0;
}

FT_Error DoneEngineFreeType(FT_Library library)
{
    if (library == nullptr)
        return 0;
    FT_MemoryRec_* memory = nullptr;
    dynamic_array<LibraryMemory>& live = LiveLibraries();
    for (size_t i = 0; i < live.size(); ++i)
    {
        if (live[i].library == library)
        {
            memory = live[i].memory;
            live.erase(i, i + 1);
            break;
        }
    }
    // Destroying the library frees its blocks through the record's callbacks, so the record must
    // outlive this call. FT_Done_Library leaves the record itself to the caller.
    FT_Done_Library(library);
    if (memory != nullptr)
        MemFree(memory, MemoryLabel::Font);
    return 0;
}
