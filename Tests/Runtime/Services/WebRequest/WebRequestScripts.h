#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Objects/ScriptingTypes.h"

namespace WebRequestTests
{
constexpr const char* kImage = "WebRequestTests.dll";

// What the receivers were given, in order, on the main thread.
struct ReceiverLog
{
    std::vector<uint32_t> chunkLengths;
    std::vector<const void*> arrays;
    std::string bytes;
    std::vector<int32_t> lengths;
    // Chunks longer than the array they came in.
    int overlongChunks = 0;
    // Runs inside every data call (a receiver slow to take its bytes).
    std::function<void()> duringChunk;

    void Clear() { *this = ReceiverLog(); }
};
ReceiverLog& Log();

// A script receiver of downloads: answers false from the refuseAt-th chunk on (counted from 1, 0
// never) and raises from its receive-length method when raiseOnLength.
class Receiver : public System::Object
{
    VORTAN_CLASS(Receiver, System::Object)

public:
    bool ReceiveData(System::ArrayOf<uint8_t>* data, int32_t length);
    void ReceiveContentLength(int32_t length);

    int32_t m_RefuseAt;
    bool m_RaiseOnLength;
    int32_t m_Chunks;
};

void LinkWebRequestTestClasses();

// A receiver behind a fresh GC handle, and its two methods.
uint32_t NewReceiver(int32_t refuseAt = 0, bool raiseOnLength = false);
ScriptingMethod* ReceiveDataMethod();
ScriptingMethod* ReceiveLengthMethod();
// A byte array behind a fresh GC handle.
uint32_t NewByteArray(uint32_t length);
} // namespace WebRequestTests
