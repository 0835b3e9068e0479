// Random sequences of playable operations taken from the input, interleaved with director frames.
// Each operation is one byte, op % 11, followed by the argument bytes it reads (missing bytes read 0):
//   0 create (kind byte: bit 0 marks it fit for job threads)   1 connect source target outPort inPort
//   2 disconnect playable index   3 set weight playable index weight   4 set play state playable state
//   5 destroy through the handle   6 play player playable   7 stop player   8 frame (clock and phase)
//   9 set time playable   10 fixed step and the fixed phase
// Playables are named by a byte taken modulo the number made so far, and reached only through their
// handles, as scripts reach them. At the end every playable is destroyed; no node may stay in use and
// every handle must be invalid.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Objects/ObjectLifetime.h"

namespace
{
constexpr int kMaxPlayables = 16;
constexpr int kPlayers = 2;
constexpr int kOperationCount = 11;
constexpr int kFuzzWorkers = 2;

class FuzzPlayable : public Playable
{
public:
    explicit FuzzPlayable(bool jobFit) : Playable(nullptr, nullptr, kKindAnimation), m_JobFit(jobFit) {}
    bool CanRunInJob() const override { return m_JobFit; }

private:
    bool m_JobFit;
};

class FuzzPlayer : public DirectorPlayer
{
public:
    FuzzPlayer(MemoryLabel label, ObjectCreationMode mode) : DirectorPlayer(label, mode) {}
    void AppendUpdateCallbacks(dynamic_array<DirectorUpdateCallback>& callbacks) override
    {
        DirectorPlayer::AppendUpdateCallbacks(callbacks);
        callbacks.push_back(DirectorUpdateCallback{&DirectorPlayer::ProcessGraphEntries, kDirectorFixedPhase});
    }
};

FuzzPlayer* g_Players[kPlayers] = {};

struct Reader
{
    const uint8_t* at;
    const uint8_t* end;
    uint8_t Next() { return at < end ? *at++ : 0; }
    int Port() { return static_cast<int>(Next() % 4) - 1; } // -1..2
};

int InUseNodes()
{
    int count = 0;
    for (int c = 0; c < PlayableNodePool::kSizeClassCount; ++c)
        count += GetPlayableNodePool().GetInUseCount(c);
    return count;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    // Real workers, so job-fit trees are prepared off the main thread as in the player.
    if (!JobSystemExists())
        CreateJobSystem(kFuzzWorkers);
    for (FuzzPlayer*& player : g_Players)
    {
        player = static_cast<FuzzPlayer*>(ProduceObject<FuzzPlayer>(MemoryLabel::BaseObject, kCreateObjectDefault));
        Object::AssignRuntimeInstanceID(player);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DirectorManager& manager = *GetDirectorManager();
    const int nodesBefore = InUseNodes();
    std::vector<PlayableHandle> handles;
    Reader in{data, data + size};
    auto pick = [&](uint8_t byte) -> Playable* {
        return handles.empty() ? nullptr : handles[byte % handles.size()].GetTarget();
    };

    while (in.at < in.end)
    {
        switch (in.Next() % kOperationCount)
        {
        case 0:
        {
            const uint8_t kind = in.Next();
            if (handles.size() < kMaxPlayables)
                handles.push_back(Playable::GetHandle(TAVIX_NEW(FuzzPlayable, MemoryLabel::Director, (kind & 1) != 0)));
            break;
        }
        case 1:
        {
            Playable* source = pick(in.Next());
            Playable* target = pick(in.Next());
            const int outPort = in.Port();
            const int inPort = in.Port();
            Playable::Connect(source, target, outPort, inPort);
            break;
        }
        case 2:
        {
            Playable* playable = pick(in.Next());
            Playable::DisconnectInput(playable, static_cast<int>(in.Next() % 6) - 1);
            break;
        }
        case 3:
        {
            Playable* playable = pick(in.Next());
            const int index = static_cast<int>(in.Next() % 6) - 1;
            Playable::SetInputWeight(playable, index, static_cast<float>(static_cast<int8_t>(in.Next())) / 64.0f);
            break;
        }
        case 4:
        {
            Playable* playable = pick(in.Next());
            const PlayState state = (in.Next() & 1) != 0 ? kPlayStatePlaying : kPlayStatePaused;
            if (playable != nullptr)
                playable->SetPlayState(state);
            break;
        }
        case 5:
        {
            const uint8_t which = in.Next();
            if (handles.empty())
                break;
            const PlayableHandle handle = handles[which % handles.size()];
            manager.DestroyPlayable(handle.GetTarget());
            Check(!handle.IsValid());
            break;
        }
        case 6:
        {
            FuzzPlayer* player = g_Players[in.Next() % kPlayers];
            const uint8_t which = in.Next();
            const PlayableHandle handle = handles.empty() ? PlayableHandle::Null() : handles[which % handles.size()];
            // The binding checks the version before it plays.
            player->Play(handle.IsValid() ? handle : PlayableHandle::Null(), nullptr);
            break;
        }
        case 7:
            g_Players[in.Next() % kPlayers]->Stop();
            break;
        case 8:
            manager.PrepareFrames();
            manager.ProcessPhase(in.Next() % kDirectorPhaseCount);
            break;
        case 9:
            if (Playable* playable = pick(in.Next()))
                playable->SetTime(static_cast<double>(in.Next()));
            break;
        case 10:
            manager.FixedPass();
            manager.ProcessPhase(kDirectorFixedPhase);
            break;
        }
    }

    for (FuzzPlayer* player : g_Players)
        player->Stop();
    for (const PlayableHandle& handle : handles)
        manager.DestroyPlayable(handle.GetTarget());
    manager.ProcessPhase(kDirectorDefaultPhase);
    for (const PlayableHandle& handle : handles)
        Check(!handle.IsValid());
    Check(InUseNodes() == nodesBefore);
    Check(manager.GetNormalTimeGraphs().empty() && manager.GetFixedTimeGraphs().empty());
    return 0;
}
