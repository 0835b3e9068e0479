#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"

#include "Runtime/Foundation/Logging/LogMessage.h"

// The reader trusts the writer's layout; in debug builds a read that leaves the buffer is caught here
// rather than as a wild read in the replay.
void GfxCommandReader::CheckBounds(const void*& item, uint32_t size) const
{
    const uint8_t* begin = m_Stream->GetData();
    const uint8_t* at = static_cast<const uint8_t*>(item);
    if (item == nullptr || at < begin || at + size > begin + m_Stream->GetCapacity())
    {
        ErrorString("GfxCommandReader: a read left the command stream");
        item = nullptr;
    }
}
