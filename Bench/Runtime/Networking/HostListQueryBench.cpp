// A host list of 1,000 rows: queried from our master server on loopback through the master server
// interface (from QueryHostList to the 1,000 HostData records), against the same reply's bytes sent
// over raw ENet hosts and decoded directly.
#include <benchmark/benchmark.h>
#include <string>
#include <vector>

#include "Bench/Common/BenchObjectModel.h"
#include "Bench/Platform/NetKit/RawEnetPair.h"
#include "Platform/NetKit/RakPeerInterface.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tools/NetServers/TestMasterServer.h"

namespace
{
// The query loop waits for exactly this many hosts and the decode check compares with it, so
// FillServer has to add the same number of rows.
constexpr int kRows = 1000;
constexpr const char* kGameType = "tavix-bench";
// The only byte of the raw request. The reply callback ignores what it receives, so this value
// does not influence the answer.
constexpr uint8_t kQueryId = 60;

std::vector<DatabaseCellUpdate> RowCells(int index)
{
    auto number = [](const char* name, double value) { return DatabaseCellUpdate{name, DS_Table::NUMERIC, value, {}}; };
    auto bytes = [](const char* name, DS_Table::ColumnType type, std::string value) {
        return DatabaseCellUpdate{name, type, 0.0, std::move(value)};
    };
    std::string ip(32, '\0');
    const std::string first = "10.0." + std::to_string(index / 250) + "." + std::to_string(index % 250 + 1);
    ip.replace(0, first.size(), first);
    ip.replace(16, 11, "192.168.1.9");
    const std::string name = "Game " + std::to_string(index);
    return {number("NAT", 0),
            bytes("Game name", DS_Table::STRING, std::string(name.c_str(), name.size() + 1)),
            number("Connected players", 1 + index % 4),
            number("Player limit", 8),
            number("Password protected", 0),
            bytes("IP address", DS_Table::BINARY, ip),
            number("Port", 20000 + index),
            bytes("Comment", DS_Table::STRING, std::string("casual", 7))};
}

void FillServer(TestMasterServer& server)
{
    NetAddress owner;
    NetAddress::FromHost("127.0.0.1", 25000, owner);
    for (int i = 0; i < kRows; ++i)
        server.AddRow(kGameType, {2, 0, 0}, owner, RowCells(i));
}

void BM_MasterServerQueryOfAThousandRows(benchmark::State& state)
{
    TestMasterServer server;
    if (!server.Start())
    {
        state.SkipWithError("master server did not start");
        return;
    }
    FillServer(server);
    EnsureBenchObjectModel(ClassID::kMasterServerInterface);
    NetworkManager* network = NewObject<NetworkManager>();
    MasterServerInterface* master = NewObject<MasterServerInterface>();
    // Both managers are in their slots before the first query. They are taken out again before
    // they are destroyed, so no slot is left pointing at a freed object.
    SetManagerBySlot(kNetworkManagerSlot, network);
    SetManagerBySlot(kMasterServerInterfaceSlot, master);
    master->SetMasterServerAddress(server.Address());
    for (auto _ : state)
    {
        // Without this, the 1,000 hosts of the previous pass could satisfy the size check below
        // before any new reply came in.
        master->ClearHostList();
        master->QueryHostList(kGameType);
        while (master->GetHostList().size() != static_cast<size_t>(kRows))
            master->Update();
    }
    SetManagerBySlot(kMasterServerInterfaceSlot, nullptr);
    SetManagerBySlot(kNetworkManagerSlot, nullptr);
    DestroyAndFreeObject(master);
    DestroyAndFreeObject(network);
    server.Stop();
}
BENCHMARK(BM_MasterServerQueryOfAThousandRows)->Iterations(200)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_HostListDecodeAfterRawEnetRoundTrip(benchmark::State& state)
{
    // Never started: it only holds the rows from which the reply's bytes are built.
    TestMasterServer tables;
    FillServer(tables);
    std::vector<uint8_t> reply;
    tables.BuildReply(kGameType, {2, 0, 0}).Serialize(reply);
    // The message id goes in front of the serialized table, which is why the decoder below starts
    // at data + 1 with one byte less.
    reply.insert(reply.begin(), kNetIdTableQueryResult);

    // The callback hands out pointers into reply, so reply must outlive the pair and stay
    // unmodified while packets are exchanged.
    RawEnetPair pair([&](const ENetPacket&, const uint8_t*& data, size_t& length) {
        data = reply.data();
        length = reply.size();
    });
    const uint8_t query[] = {kQueryId};
    std::vector<HostData> hosts;
    for (auto _ : state)
    {
        pair.RoundTrip(query, sizeof(query), [&](const ENetPacket& answer) {
            MasterServerInterface::DecodeHostList(answer.data + 1, answer.dataLength - 1, kGameType, hosts);
        });
        benchmark::DoNotOptimize(hosts.data());
    }
    // Looks at the last pass only. As hosts is reused by every pass, exactly 1,000 here also means
    // that the passes did not pile up.
    if (hosts.size() != static_cast<size_t>(kRows))
        state.SkipWithError("the decoded list lost rows");
}
BENCHMARK(BM_HostListDecodeAfterRawEnetRoundTrip)->Iterations(200)->UseRealTime()->Unit(benchmark::kMicrosecond);
} // namespace
