#pragma once

#include "Platform/Audio/AudioKitTypes.h"
#include "Runtime/Foundation/Memory/MemoryLabels.h"

// The engine's side of the audio kit: its memory and file callbacks and the report of a failed kit
// call. The callbacks run on the kit's threads and use only the thread-safe memory manager and file
// accessors.

// The memory label for a kit memory type (its low 16 bits).
MemoryLabel AudioKitMemoryLabel(unsigned type);

void* FMODMemoryAlloc(unsigned size, unsigned type);
void* FMODMemoryRealloc(void* pointer, unsigned size, unsigned type);
void FMODMemoryFree(void* pointer, unsigned type);

// Results are kit codes: 0, 43 (no accessor), 23 (not found), 19 (bad file), 33 (null handle),
// 22 (fewer bytes than asked).
int FMODFileOpen(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
int FMODFileClose(void* handle, void* userData);
int FMODFileRead(void* handle, void* buffer, unsigned size, unsigned* read, void* userData);
int FMODFileSeek(void* handle, unsigned position, void* userData);

// The kit's text for a result; "Unknown error." above the kit's own codes.
const char* AudioKitErrorText(int result);

// For a kit call that carries a check text: on failure logs "%s(%d) : Error executing %s (%s)" (the
// reporting file, its line, the call's text, the kit's text) as an error. Answers whether the call
// succeeded; the caller goes on either way unless it decides otherwise.
bool ReportAudioKitResult(int result, const char* file, int line, const char* callText);

// Evaluates a kit call and reports its failure with the call's own text; yields the result code.
#define TAVIX_AUDIO_KIT_CHECK(file, call) AudioKitCheckedResult((call), file, __LINE__, #call)
// A success is answered inline: a 3D update checks a dozen kit calls per source.
inline int AudioKitCheckedResult(int result, const char* file, int line, const char* callText)
{
    if (result != AudioKit::kOK)
        ReportAudioKitResult(result, file, line, callText);
    return result;
}
