/*
 * Starts and polls a connection tester, runs queued pings one at a time on a single thread, and
 * closes the master server connection on a disconnect. UpdateServices drives the first two: test
 * results and waiting pings move on only when it is called, and DestroyServices ends both.
 */
#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/ConnectionTester.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/PingRequest.h"

// The manager's outside services: the connection tester, the ping thread and its queue, and what
// a disconnect asks of the master server interface.

int NetworkManager::TestConnection(int testMode, bool forceTest)
{
    // While a tester exists, a call without forceTest returns the last polled status and ignores
    // testMode.
    if (m_ConnTester != nullptr && !forceTest)
        return m_ConnTesterStatus;
    delete m_ConnTester;
    m_ConnTesterStatus = ConnectionTester::ConnectionTestUndetermined;
    m_ConnTester = new ConnectionTester(m_ConnTesterAddress, testMode, static_cast<uint16_t>(GetLocalPort()));
    return m_ConnTesterStatus;
}

void NetworkManager::QueuePing(PingRequest* request)
{
    if (request == nullptr)
        return;
    // The queue owns this reference; it is released here in this class only if the thread fails to
    // start or the queue is destroyed first.
    request->Retain();
    m_PingQueue.push_back(request);
}

void NetworkManager::UpdateServices()
{
    if (m_ConnTester != nullptr)
        m_ConnTesterStatus = m_ConnTester->Update();
    if (!m_PingQueue.empty() && !m_PingThread.IsRunning())
    {
        // The finished run is joined before the same thread object is started again.
        m_PingThread.Join(false);
        m_PingThread.SetName("NetworkPing");
        PingRequest* request = m_PingQueue.front();
        m_PingQueue.pop_front();
        if (!m_PingThread.Run(&PingRequest::Worker, request))
            request->Release();
    }
}

void NetworkManager::DisconnectMasterServer()
{
    MasterServerInterface* masterServer = GetMasterServerInterfacePtr();
    if (masterServer == nullptr)
        return;
    masterServer->UnregisterHost();
    masterServer->GetQueryPeer()->Shutdown(MasterServerInterface::kQueryPeerShutdownMs);
    masterServer->GetQueryPeer()->DetachPlugin(&masterServer->GetQueryTableClient());
}

void NetworkManager::DestroyServices()
{
    delete m_ConnTester;
    m_ConnTester = nullptr;
    m_ConnTesterStatus = ConnectionTester::ConnectionTestUndetermined;
    m_PingThread.Join(false);
    for (PingRequest* request : m_PingQueue)
        request->Release();
    m_PingQueue.clear();
}
