// 1,000 registered graphs of 10 playables without script methods: one frame of the director's clock
// pass and one phase with the job workers, against a plain recursive visit of the same trees calling
// the same empty prepare on one thread. And a connection node taken and given back through the pool,
// against new and delete of the same node.
#include <benchmark/benchmark.h>

#include <vector>

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Threads/ProcessorCount.h"
#include "Runtime/Objects/ObjectLifetime.h"

namespace
{
constexpr int kGraphs = 1000;
constexpr int kLeavesPerGraph = 9; // a mixer over nine leaves: 10 playables

// Empty work that may run on a job thread, as a playable whose class has no script methods.
class EmptyPlayable : public Playable
{
public:
    EmptyPlayable() : Playable(nullptr, nullptr, kKindAnimation) {}
    bool CanRunInJob() const override { return true; }
    void PrepareFrame(const DirectorFrameData& frameData) override { benchmark::DoNotOptimize(frameData.updateId); }
    void ProcessFrame(int, const DirectorFrameData& frameData, DirectorPlayer*) override
    {
        benchmark::DoNotOptimize(frameData.time);
    }
};

// Without phase callbacks, so the phase is the preparation batch alone: the same work as the plain
// visit. (The concrete player brings its own callbacks.)
class BenchPlayer : public DirectorPlayer
{
public:
    BenchPlayer(MemoryLabel label, ObjectCreationMode mode) : DirectorPlayer(label, mode) {}
    void AppendUpdateCallbacks(dynamic_array<DirectorUpdateCallback>&) override {}
};

struct DirectorWorld
{
    std::vector<Playable*> roots;
    std::vector<Playable*> playables;
    std::vector<BenchPlayer*> players;

    void Build()
    {
        for (int g = 0; g < kGraphs; ++g)
        {
            Playable* mixer = Make();
            for (int i = 0; i < kLeavesPerGraph; ++i)
                Playable::Connect(Make(), mixer, -1, -1);
            roots.push_back(mixer);
            auto* player =
                static_cast<BenchPlayer*>(ProduceObject<BenchPlayer>(MemoryLabel::BaseObject, kCreateObjectDefault));
            Object::AssignRuntimeInstanceID(player);
            player->Play(Playable::GetHandle(mixer), nullptr);
            players.push_back(player);
        }
    }
    void Tear()
    {
        for (BenchPlayer* player : players)
            DestroyAndFreeObject(player);
        for (Playable* root : roots)
            GetDirectorManager()->DestroyPlayable(root);
        GetDirectorManager()->ProcessPhase(kDirectorDefaultPhase);
        roots.clear();
        playables.clear();
        players.clear();
    }
    Playable* Make()
    {
        playables.push_back(TAVIX_NEW(EmptyPlayable, MemoryLabel::Director));
        return playables.back();
    }
};

void PlainVisit(Playable* playable, const DirectorFrameData& frame)
{
    playable->PrepareFrame(frame);
    for (int i = 0; i < playable->GetInputCount(); ++i)
    {
        if (Playable* input = playable->GetInput(i))
            PlainVisit(input, frame);
    }
}

void BM_DirectorFrameAndPhase(benchmark::State& state)
{
    const bool ownJobs = !JobSystemExists();
    if (ownJobs)
        CreateJobSystem();
    DirectorWorld world;
    world.Build();
    DirectorManager& manager = *GetDirectorManager();
    for (auto _ : state)
    {
        manager.PrepareFrames();
        manager.ProcessPhase(kDirectorDefaultPhase);
    }
    world.Tear();
    state.counters["workers"] = GetJobWorkerCount();
    state.counters["cores"] = GetProcessorCount();
    if (ownJobs)
        DestroyJobSystem();
    state.SetItemsProcessed(state.iterations() * kGraphs);
}
BENCHMARK(BM_DirectorFrameAndPhase)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_DirectorPlainVisit(benchmark::State& state)
{
    std::vector<Playable*> roots;
    std::vector<Playable*> all;
    for (int g = 0; g < kGraphs; ++g)
    {
        auto* mixer = TAVIX_NEW(EmptyPlayable, MemoryLabel::Director);
        for (int i = 0; i < kLeavesPerGraph; ++i)
        {
            auto* leaf = TAVIX_NEW(EmptyPlayable, MemoryLabel::Director);
            Playable::Connect(leaf, mixer, -1, -1);
        }
        roots.push_back(mixer);
    }
    DirectorFrameData frame;
    for (auto _ : state)
    {
        ++frame.updateId;
        for (Playable* root : roots)
            PlainVisit(root, frame);
    }
    for (Playable* root : roots)
        GetDirectorManager()->DestroyPlayable(root);
    GetDirectorManager()->ProcessPhase(kDirectorDefaultPhase);
    state.SetItemsProcessed(state.iterations() * kGraphs);
}
BENCHMARK(BM_DirectorPlainVisit)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PlayableNodePool(benchmark::State& state)
{
    PlayableNodePool& pool = GetPlayableNodePool();
    pool.Release(pool.Acquire(0)); // one node on the free list
    for (auto _ : state)
    {
        PlayableNode* node = pool.Acquire(0);
        benchmark::DoNotOptimize(node);
        pool.Release(node);
    }
}
BENCHMARK(BM_PlayableNodePool);

void BM_PlayableNodeNewDelete(benchmark::State& state)
{
    for (auto _ : state)
    {
        PlayableNode* node = TAVIX_NEW(PlayableNode, MemoryLabel::Director);
        node->inputs.reserve(PlayableNodePool::CapacityOfClass(0));
        node->outputs.reserve(PlayableNodePool::CapacityOfClass(0));
        benchmark::DoNotOptimize(node);
        TAVIX_DELETE(node, MemoryLabel::Director);
    }
}
BENCHMARK(BM_PlayableNodeNewDelete);
} // namespace
