/*
 * Defines the script class that the download tests deliver to, along with helpers that create its
 * objects and look up its methods. Receiver writes each call into the one ReceiverLog behind
 * Log(), and its fields decide when it refuses or raises. A global test environment starts the
 * script runtime before any test runs.
 */
#include "Tests/Runtime/Services/WebRequest/WebRequestScripts.h"

#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

using namespace WebRequestTests;

VORTAN_CLASS_BEGIN(Receiver, kImage, "WebRequestTests", "Receiver", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_RefuseAt, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_RaiseOnLength, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Chunks, kVortanFieldAttrPublic);
    VORTAN_METHOD(ReceiveData, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReceiveContentLength, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

ReceiverLog& WebRequestTests::Log()
{
    // One log for the whole process, made on first use, so tests clear it before they start.
    static ReceiverLog s_Log;
    return s_Log;
}

bool Receiver::ReceiveData(System::ArrayOf<uint8_t>* data, int32_t length)
{
    ++m_Chunks;
    Log().chunkLengths.push_back(static_cast<uint32_t>(length));
    // Kept so that tests can compare which array each call received.
    Log().arrays.push_back(data);
    Log().bytes.append(reinterpret_cast<const char*>(data->Data()), static_cast<size_t>(length));
    if (length > static_cast<int32_t>(data->Length()))
        ++Log().overlongChunks;
    // The hook runs after the chunk is recorded, so a slow one delays only the answer.
    if (Log().duringChunk)
        Log().duringChunk();
    // 0 never refuses. With 2, chunk 1 returns true (1 < 2) and chunk 2 returns false.
    return m_RefuseAt == 0 || m_Chunks < m_RefuseAt;
}

void Receiver::ReceiveContentLength(int32_t length)
{
    // Recorded before the throw, so a test can see that the call was made.
    Log().lengths.push_back(length);
    if (m_RaiseOnLength)
        VortanThrow<System::InvalidOperationException>("no length wanted");
}

void WebRequestTests::LinkWebRequestTestClasses()
{
    Receiver::StaticClass();
}

uint32_t WebRequestTests::NewReceiver(int32_t refuseAt, bool raiseOnLength)
{
    Receiver* receiver = reinterpret_cast<Receiver*>(ScriptingObjectNew(Receiver::StaticClass()));
    receiver->m_RefuseAt = refuseAt;
    receiver->m_RaiseOnLength = raiseOnLength;
    receiver->m_Chunks = 0;
    // Returns a handle, which keeps the object alive. The download or upload handler that receives
    // it frees it.
    return ScriptingGCHandleNew(reinterpret_cast<ScriptingObject*>(receiver));
}

ScriptingMethod* WebRequestTests::ReceiveDataMethod()
{
    // The last argument is the parameter count: 2 here, 1 for ReceiveContentLength.
    return ScriptingFindMethod(Receiver::StaticClass(), "ReceiveData", 2);
}

ScriptingMethod* WebRequestTests::ReceiveLengthMethod()
{
    return ScriptingFindMethod(Receiver::StaticClass(), "ReceiveContentLength", 1);
}

uint32_t WebRequestTests::NewByteArray(uint32_t length)
{
    return ScriptingGCHandleNew(reinterpret_cast<ScriptingObject*>(System::ArrayOf<uint8_t>::New(length)));
}

namespace
{
// The script runtime with the test image.
class WebRequestEnvironment : public ScriptEngineEnvironment
{
public:
    WebRequestEnvironment() : ScriptEngineEnvironment({kImage}) {}
    void SetUp() override
    {
        // The test class is touched before the base class brings the runtime up.
        LinkWebRequestTestClasses();
        ScriptEngineEnvironment::SetUp();
    }
};
// GoogleTest takes ownership of the environment, so nothing here deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new WebRequestEnvironment);
} // namespace
