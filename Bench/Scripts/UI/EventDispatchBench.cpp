// A pointer event sent up from a leaf ten levels deep to a receiver at the top (eight components on
// every object) against a plain walk of the same transforms that collects the same components with the
// runtime's interface test and calls the receiver (goal: within 1.5x, and no managed bytes per event
// once warm); 1,000 hits sorted by the event system's order against std::sort of the same records with
// the comparison inlined (goal: within 1.3x).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Bench/Scripts/UI/UiBenchRuntime.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/ScriptRuntime/VortanCollector.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/Events/UiContainers.h"
#include "Scripts/UI/EventSystem/EventSystem.h"
#include "Scripts/UI/EventSystem/UiEventDispatch.h"

namespace UiDispatchBench
{
using namespace TavixEngine::EventSystems;

constexpr const char* kImage = "UiDispatchBench.dll";
// TheChain counts levels from 0 to kDepth inclusive, so a depth of 10 makes eleven objects, and an
// event from the leaf visits all of them.
constexpr int kDepth = 10;            // levels below the top
constexpr int kComponentsPerObject = 8; // the transform and seven behaviours
constexpr int kHits = 1000;

// Implements no event interface (its registration at the end lists none), so it only adds a
// component that both routes have to examine and pass over.
class Filler : public BehaviourBench::CoreBehaviour
{
    VORTAN_CLASS(Filler, BehaviourBench::CoreBehaviour)
};

// The one class in the chain that takes the click. Both routes end in its Clicked, so the
// difference between their times is the cost of finding it.
class ClickCounter : public BehaviourBench::CoreBehaviour
{
    VORTAN_CLASS(ClickCounter, BehaviourBench::CoreBehaviour)

public:
    // Kept to one increment so the handler adds almost nothing to either measurement. The record
    // is not read.
    void Clicked(PointerEventRecord*) { ++m_Clicks; }

    int64_t m_Clicks = 0;
};

// Holds managed references, so TheChain places it in memory from the collector's traced allocator
// and not on the plain heap.
struct Chain
{
    TavixEngine::GameObject* leaf = nullptr;
    ClickCounter* receiver = nullptr;
    PointerEventRecord* record = nullptr;
};

using UiBench::AddScript;

// Top (with the receiver last) down to the leaf; every object carries the same count of components.
Chain& TheChain()
{
    // Built on the first call and kept until the process ends. Both dispatch benchmarks and Hits
    // share this one chain, whichever of them runs first.
    static Chain* s_Chain = [] {
        UiBench::StartUiBenchRuntime(kImage);
        auto* chain = static_cast<Chain*>(VortanCollectorAllocateTraced(sizeof(Chain)));
        // The allocator hands back raw memory. Placement new sets the three pointers to null, so
        // receiver reads as null if the script cannot be added.
        new (chain) Chain();
        ::GameObject* parent = nullptr;
        for (int level = 0; level <= kDepth; ++level)
        {
            ::GameObject* object = CreateGameObjectWithTransform("Level");
            if (parent != nullptr)
                object->FindTransform()->SetParent(parent->FindTransform());
            object->Activate();
            // The top gives up one filler for the receiver: transform + 6 fillers + receiver = 8.
            // Every other level has transform + 7 fillers = 8.
            const int fillers = level == 0 ? kComponentsPerObject - 2 : kComponentsPerObject - 1;
            for (int i = 0; i < fillers; ++i)
                AddScript(object, Filler::StaticClass());
            // Added after the fillers, so it comes last on the top object.
            if (level == 0)
                chain->receiver = static_cast<ClickCounter*>(AddScript(object, ClickCounter::StaticClass()));
            parent = object;
        }
        // After the last pass parent is the object of level 10, the leaf.
        chain->leaf = static_cast<TavixEngine::GameObject*>(GetScriptingObjectForNative(parent));
        // One record serves every event, so the bytes per event do not include making a record.
        chain->record = VortanNew<PointerEventRecord>(nullptr);
        return chain;
    }();
    return *s_Chain;
}

void BM_SendUpHierarchyTenLevels(benchmark::State& state)
{
    Chain& chain = TheChain();
    if (chain.receiver == nullptr)
    {
        state.SkipWithError("the receiver could not be added");
        return;
    }
    for (int i = 0; i < 10; ++i) // warm: pools, slot lookups
        UiEventDispatch::SendUpHierarchy(chain.leaf, chain.record, UiEventDispatch::ClickCall());
    // Read after the warm-up, so what the first sends allocate stays out of the count.
    const size_t before = VortanApiGCGetTotalAllocatedBytes();
    int64_t events = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(UiEventDispatch::SendUpHierarchy(chain.leaf, chain.record, UiEventDispatch::ClickCall()));
        ++events;
    }
    // The difference of two running totals: 3,200 bytes over 100 events would read as 32, and a
    // warm path that allocates nothing reads as 0.
    state.counters["bytes/event"] = static_cast<double>(VortanApiGCGetTotalAllocatedBytes() - before) / static_cast<double>(events);
    state.SetItemsProcessed(events);
}
BENCHMARK(BM_SendUpHierarchyTenLevels);

void BM_PlainWalkTenLevels(benchmark::State& state)
{
    Chain& chain = TheChain();
    // The list and the interface's class are fetched once, before the loop, so the timing holds
    // only the walk, the component queries, the tests and the call.
    auto* components = System::Collections::Generic::List<TavixEngine::Component*>::New();
    VortanClass* receiverInterface = ClickReceiver::StaticClass();
    int64_t events = 0;
    for (auto _ : state)
    {
        TavixEngine::GameObject* taken = nullptr;
        // Climbs until an object has taken the event. The condition is checked only between
        // objects, so all receivers on one object are called before the walk ends. Here it climbs
        // the full chain: 11 objects with 8 components each, 88 tests, of which one passes.
        for (TavixEngine::Transform* t = chain.leaf->get_transform(); t != nullptr && taken == nullptr; t = t->GetParent())
        {
            TavixEngine::GameObject* object = t->get_gameObject();
            object->GetComponentsIntoList<TavixEngine::Component>(components);
            for (TavixEngine::Component* component : *components)
            {
                // ClickReceiver is an interface the counter implements and not a base class, hence
                // the final argument that includes interfaces in the test.
                if (!VortanClassIsSubclassOf(component->m_VortanClass, receiverInterface, true))
                    continue;
                auto* behaviour = static_cast<TavixEngine::Behaviour*>(static_cast<TavixEngine::Object*>(component));
                if (behaviour->get_isActiveAndEnabled())
                {
                    // An unchecked cast, valid only because ClickCounter is the only class in this
                    // chain that implements ClickReceiver. Adding another implementer to the chain
                    // would break it.
                    static_cast<ClickCounter*>(static_cast<TavixEngine::Object*>(component))->Clicked(chain.record);
                    taken = object;
                }
            }
        }
        benchmark::DoNotOptimize(taken);
        ++events;
    }
    state.SetItemsProcessed(events);
}
BENCHMARK(BM_PlainWalkTenLevels);

// One raycaster's hits, as one graphic raycaster gives them: ranked by their own fields.
std::vector<RaycastResult, VortanTracedAllocator<RaycastResult>>& Hits()
{
    static auto* s_Hits = [] {
        Chain& chain = TheChain();
        // Each record refers to a game object, so the vector's storage comes from the traced
        // allocator as well.
        auto* hits = new std::vector<RaycastResult, VortanTracedAllocator<RaycastResult>>();
        for (int i = 0; i < kHits; ++i)
        {
            RaycastResult hit{};
            hit.m_GameObject = chain.leaf;
            hit.raycaster = nullptr;
            // Remainders give a fixed, well mixed order: hit 10 gets sort order 70 % 5 = 0, depth
            // 130 % 17 = 11 and distance 310 % 101 = 7. The moduli are different primes with a
            // product of 8,585, so no two of the 1,000 hits agree on all three keys and the index
            // never has to decide.
            hit.sortOrderInLayer = (i * 7) % 5;
            hit.drawDepth = (i * 13) % 17;
            hit.hitDistance = static_cast<float>((i * 31) % 101);
            hit.hitIndex = static_cast<float>(i);
            hits->push_back(hit);
        }
        return hits;
    }();
    return *s_Hits;
}

void BM_SortHitsThousand(benchmark::State& state)
{
    auto& source = Hits();
    HitList* list = HitList::New();
    // Fills the list to its full count first. The copy in the loop writes over existing elements
    // and does not grow the list.
    for (const RaycastResult& hit : source)
        list->Add(hit);
    SortHits(list); // the scratch grows once
    for (auto _ : state)
    {
        // The sort works in place, so each pass restores the unsorted order first. Without this,
        // later passes would sort sorted input. The copy is timed here and in the std::sort
        // version alike.
        std::copy(source.begin(), source.end(), list->begin());
        SortHits(list);
        benchmark::DoNotOptimize(list->begin());
    }
    state.SetItemsProcessed(state.iterations() * kHits);
}
BENCHMARK(BM_SortHitsThousand);

// The same order written out inline, for records of one raycaster.
bool InlineBefore(const RaycastResult& a, const RaycastResult& b)
{
    // Higher sort order and higher depth come first, then the smaller distance and the smaller
    // index. Hit 10 (0, 11, 7) goes before hit 0 (0, 0, 0) because the orders tie and 11 > 0.
    if (a.sortOrderInLayer != b.sortOrderInLayer)
        return a.sortOrderInLayer > b.sortOrderInLayer;
    if (a.drawDepth != b.drawDepth)
        return a.drawDepth > b.drawDepth;
    if (a.hitDistance != b.hitDistance)
        return a.hitDistance < b.hitDistance;
    // Strictly less, so a record never comes before itself, as std::sort requires of its
    // comparison.
    return a.hitIndex < b.hitIndex;
}

void BM_StdSortInlinedThousand(benchmark::State& state)
{
    auto& source = Hits();
    std::vector<RaycastResult, VortanTracedAllocator<RaycastResult>> records(source.begin(), source.end());
    for (auto _ : state)
    {
        std::copy(source.begin(), source.end(), records.begin());
        std::sort(records.begin(), records.end(), InlineBefore);
        benchmark::DoNotOptimize(records.data());
    }
    state.SetItemsProcessed(state.iterations() * kHits);
}
BENCHMARK(BM_StdSortInlinedThousand);
} // namespace UiDispatchBench

using namespace UiDispatchBench;

VORTAN_CLASS_BEGIN(Filler, kImage, "UiDispatchBench", "Filler", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(ClickCounter, kImage, "UiDispatchBench", "ClickCounter", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(UiEventReceiver);
    // The interface that the plain walk tests for. Without this entry the walk would find no
    // receiver.
    VORTAN_IMPLEMENTS(ClickReceiver);
    VORTAN_FIELD(m_Clicks, kVortanFieldAttrPublic);
    VORTAN_METHOD(Clicked, kVortanMethodSlot);
VORTAN_CLASS_END()
