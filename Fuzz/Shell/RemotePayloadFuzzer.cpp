// Arbitrary bytes as a remote notification payload: the JSON reader, then the parse into the remote
// record, whose texts and user info are walked in full. A refusal must say why; nesting stays within
// the reader's bound.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/Shell/PropertyList.h"
#include "Runtime/Platform/iOS/Notifications.h"

namespace
{
size_t Walk(const PropertyListValue& value, int depth)
{
    if (depth > kMaxPropertyListDepth + 1)
        __builtin_trap();
    size_t visited = 1 + value.GetString().size() + value.GetData().size();
    if (value.GetKind() == PropertyListValue::Kind::kNumber)
        visited += static_cast<size_t>(value.IntValue() & 1) + static_cast<size_t>(value.IntegerValue() & 1) +
                   (value.DoubleValue() > 0.0 ? 1u : 0u) + (value.BoolValue() ? 1u : 0u);
    for (const PropertyListEntry& entry : value.Entries())
        visited += entry.key.size() + Walk(entry.value, depth + 1);
    for (const PropertyListValue& item : value.Items())
        visited += Walk(item, depth + 1);
    return visited;
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PropertyListValue payload;
    std::string error;
    if (!ParsePropertyListJson(reinterpret_cast<const char*>(data), size, payload, error))
    {
        if (error.empty())
            __builtin_trap();
        return 0;
    }
    RemoteNotificationData* record = NewRemoteNotificationData(payload);
    size_t visited = record->alertBody.size() + record->soundName.size();
    if (record->userInfo != nullptr)
    {
        if (!record->userInfo->IsDictionary() || record->userInfo->Find("aps") != nullptr)
            __builtin_trap();
        visited += Walk(*record->userInfo, 0);
    }
    DeleteRemoteNotificationData(record);
    return visited == SIZE_MAX ? 1 : 0;
}
