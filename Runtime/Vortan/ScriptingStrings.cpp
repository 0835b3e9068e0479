#include "Runtime/Vortan/ScriptingStrings.h"

#include "Platform/ScriptRuntime/VortanUtf.h"

// The script runtime owns the decoder its strings are made with; the engine uses the same one.
void ConvertUTF8ToUTF16(const char* utf8, size_t byteLength, uint16_t* out, int* outLength)
{
    const int written = ConvertUtf8ToUtf16WithSurrogatePairs(utf8, byteLength, out);
    if (outLength != nullptr)
        *outLength = written;
}
