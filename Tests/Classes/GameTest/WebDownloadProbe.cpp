// A script of the game test's image that downloads its url into itself through a script download
// handler, as the engine's own reports do: the body arrives chunk by chunk in a preallocated array on
// the main thread, and the probe logs the announced length, the chunks' total and a checksum.
#include <cstdint>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Services/WebRequest/HttpHeaderMap.h"
#include "Runtime/Services/WebRequest/ScriptDownloadHandler.h"
#include "Runtime/Services/WebRequest/ScriptDownloadTransfer.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Tests/Classes/GameTest/GameTestLog.h"
#include "Tests/Classes/GameTest/WallClockWait.h"

namespace Game
{
using namespace TavixEngine;

// Start builds a handler around this object and a byte array and gives it to a transfer; the
// handler then calls ReceiveContentLength and ReceiveData, which add to the running totals. Update
// polls the handler and writes one summary when it is done or has failed. OnDestroy ends the
// transfer and gives up the handler.
class WebDownloadProbe : public VortanBehaviour
{
    VORTAN_CLASS(WebDownloadProbe, VortanBehaviour)

public:
    static constexpr int32_t kArrayLength = 1000;

    void Start()
    {
        ScriptingClass* klass = StaticClass();
        // The callbacks are found by name and parameter count, 2 and 1, so their signatures, these
        // strings and the registration at the end must agree. One handle refers to this script,
        // the other to the array that receives the chunks.
        m_Handler = TAVIX_NEW(ScriptDownloadHandler, MemoryLabel::WebRequest, ScriptingGCHandleNew(this),
                              ScriptingFindMethod(klass, "ReceiveData", 2), ScriptingFindMethod(klass, "ReceiveContentLength", 1),
                              ScriptingGCHandleNew(System::ArrayOf<uint8_t>::New(kArrayLength)));
        m_Transfer = ScriptDownloadTransfer::Start(ScriptingStringToUtf8(url).c_str(), HttpHeaderMap(), m_Handler);
        Say("web download started: {0}", m_Transfer != nullptr);
    }
    // Only the first length bytes belong to this chunk; the array is longer when a chunk does not
    // fill it.
    bool ReceiveData(System::ArrayOf<uint8_t>* data, int32_t length)
    {
        for (int32_t i = 0; i < length; ++i)
            m_Sum = m_Sum * 31u + data->Data()[i];
        m_Received += length;
        ++m_Chunks;
        // Shows whether a chunk ever exceeded the array's 1000 bytes.
        m_Largest = length > m_Largest ? length : m_Largest;
        return true;
    }
    void ReceiveContentLength(int32_t length) { Say("web length {0}", length); }
    void Update()
    {
        if (m_Reported || m_Handler == nullptr)
            return;
        // Failure ends the wait too, so a broken download is still reported.
        if (!(m_Handler->IsDone() || m_Handler->HasFailed()))
        {
            WaitOnTheWallClock();
            return;
        }
        // Set before logging; later frames return at the top.
        m_Reported = true;
        // Widened to 64 bits so that a sum above the int32 range prints as a positive number.
        Say("web download done: {0} bytes in {1} chunks of at most {2}, sum {3}, failed {4} at frame {5}", m_Received, m_Chunks,
            m_Largest, static_cast<int64_t>(m_Sum), m_Handler->HasFailed(), Time::get_frameCount());
    }
    // The transfer was started with the handler, so it is destroyed first and the handler released
    // after. The null checks cover a Start that never ran or a transfer that did not start.
    void OnDestroy()
    {
        if (m_Transfer != nullptr)
            m_Transfer->Destroy();
        if (m_Handler != nullptr)
            m_Handler->Release();
        m_Transfer = nullptr;
        m_Handler = nullptr;
    }

    System::String* url;
    ScriptDownloadHandler* m_Handler;
    ScriptDownloadTransfer* m_Transfer;
    // Order-sensitive checksum that wraps modulo 2^32. From 0, bytes 1 and 2 give 1, then 1 x 31 +
    // 2 = 33, however they are split into chunks.
    uint32_t m_Sum;
    int32_t m_Received;
    int32_t m_Chunks;
    int32_t m_Largest;
    bool m_Reported;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::WebDownloadProbe, "GameTest.dll", "Game", "WebDownloadProbe", kVortanTypeAttrPublic)
    VORTAN_FIELD(url, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDestroy, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ReceiveData, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReceiveContentLength, kVortanMethodAttrPublic);
VORTAN_CLASS_END()
