#include "Scripts/UI/Layout/LayoutChildCache.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/ScriptRuntime/VortanCollector.h"

using namespace TavixEngine;
using namespace TavixEngine::UI;

namespace
{
template <class T>
using TracedVector = std::vector<T, VortanTracedAllocator<T>>;

// Each list in its own block, which never moves while it is kept, so a Children may point into it.
// The lists (the rect first in each, as its key, then its children) sit in collector-scanned memory:
// nothing they name is collected, and no key's address reused, while they are kept. A child that is
// destroyed leaves its parent's list, which changes the count, so a kept list names no dead child.
struct Lists
{
    uint64_t edits = 0;
    std::unordered_map<const System::Object*, size_t> byRect;
    TracedVector<TracedVector<LayoutChildCache::Item>> lists;
    // Lists dropped for a change while Children may still point into them.
    TracedVector<TracedVector<LayoutChildCache::Item>> retired;
    // Emptied lists whose blocks the next runs fill again: a new block costs more than the reading.
    TracedVector<TracedVector<LayoutChildCache::Item>> spare;
};

// The UI runs on the main thread; kept for good, as the collector may be gone at exit.
Lists* g_Lists = nullptr;

Lists& TheLists()
{
    if (g_Lists == nullptr)
        g_Lists = new Lists;
    return *g_Lists;
}

[[gnu::noinline]] TracedVector<LayoutChildCache::Item>& ReadChildren(Lists& lists, RectTransform* rect)
{
    const uint64_t edits = TransformChildEdits();
    if (edits != lists.edits)
    {
        for (TracedVector<LayoutChildCache::Item>& list : lists.lists)
            lists.retired.push_back(std::move(list));
        lists.lists.clear();
        lists.byRect.clear();
        lists.edits = edits;
    }
    const auto found = lists.byRect.find(rect);
    if (found != lists.byRect.end())
        return lists.lists[found->second];
    TracedVector<LayoutChildCache::Item> list;
    if (!lists.spare.empty())
    {
        list = std::move(lists.spare.back());
        lists.spare.pop_back();
    }
    const int32_t count = rect->get_childCount();
    list.reserve(static_cast<size_t>(count) + 1);
    list.push_back({rect, {}});
    for (int32_t i = 0; i < count; ++i)
        list.push_back({AsRectTransform(rect->GetChild(i)), {}});
    lists.byRect.emplace(rect, lists.lists.size());
    lists.lists.push_back(std::move(list));
    return lists.lists.back();
}
} // namespace

LayoutChildCache::Children LayoutChildCache::Of(RectTransform* rect)
{
    if (s_RunDepth == 0)
        return Children(rect, rect->get_childCount(), nullptr, 0);
    Lists& lists = TheLists();
    TracedVector<Item>& list = ReadChildren(lists, rect);
    return Children(rect, static_cast<int32_t>(list.size()) - 1, list.data() + 1, lists.edits);
}

LayoutChildCache::Children LayoutChildCache::KeptOf(RectTransform* rect)
{
    if (s_RunDepth == 0 || !TavixEngine::Object::IsAlive(rect))
        return Children(rect, 0, nullptr, 0);
    return Of(rect);
}

void LayoutChildCache::Forget()
{
    if (g_Lists == nullptr)
        return;
    for (TracedVector<Item>& list : g_Lists->retired)
    {
        // The block is scanned whole: what it held must not keep objects from being collected.
        std::fill(list.begin(), list.end(), Item{});
        list.clear();
        g_Lists->spare.push_back(std::move(list));
    }
    g_Lists->retired.clear();
}
