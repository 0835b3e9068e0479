/*
 * Fills the stamp so that high * 2^32 + low gives the seconds back, with reserved set to 0 each
 * time.
 */
#include "Runtime/FileSystem/Files/FileTimeStamp.h"

void FileTimeStamp::Clear()
{
    high = 0;
    reserved = 0;
    low = 0;
}

void FileTimeStamp::FromSeconds(int64_t seconds)
{
    const uint64_t bits = static_cast<uint64_t>(seconds);
    // 4294967301 seconds are stored as high 1 and low 5.
    high = static_cast<uint16_t>((bits >> 32) & 0xFFFF);
    reserved = 0;
    low = static_cast<uint32_t>(bits & 0xFFFFFFFF);
}
