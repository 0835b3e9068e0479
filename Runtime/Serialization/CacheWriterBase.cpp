/*
 * Supplies the default for sinks without contiguous memory; callers must expect null.
 */
#include "Runtime/Serialization/CacheWriterBase.h"

#include "Runtime/Foundation/Logging/LogMessage.h"

void* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}
