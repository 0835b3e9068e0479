#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

// The FreeType library on the engine's memory: every block FreeType takes comes from the memory
// manager under the Font label. The library's own FT_Init_FreeType / FT_Done_FreeType keep their
// names in the shared library, so the engine's forms are named apart. Main thread.

// The memory record FreeType is handed: the engine's three callbacks with no user pointer.
const FT_MemoryRec_& GetEngineFreeTypeMemory();

// Copies memoryTemplate into a record of its own (label Font), creates the library on it and adds the
// default modules. FreeType's error code: 0 on success; FT_Err_Unimplemented_Feature (7) with
// "FT_Init_FreeType: cannot allocate memory manager" when the record cannot be had; a library
// creation error unchanged (the record freed).
FT_Error InitEngineFreeType(FT_Library* library, const FT_MemoryRec_& memoryTemplate);

// Frees the library and then its memory record; null does nothing. Always 0.
FT_Error DoneEngineFreeType(FT_Library library);
