// The scene's contact and trigger reports: each step's touching shape pairs, read from the solver's
// contact manifolds, compared with the last step's (found, persisting, lost).
#include <algorithm>
#include <utility>

#include "Runtime/Physics/Kit/KitObjects.h"
#include "Runtime/Physics/Kit/KitScene.h"
#include "Runtime/Physics/Kit/KitSolver.h"

namespace PhysicsKit
{
namespace
{
// These bits live in PairState::removed. ForgetPairsWhere sets them and DeliverReports translates
// them into the flags handed to the callback. Side 0 and side 1 are the places in the pair's key
// order, not the solver's body order.
constexpr uint8_t kRemovedShape0 = 1;
constexpr uint8_t kRemovedShape1 = 2;
constexpr uint8_t kRemovedActor0 = 4;
constexpr uint8_t kRemovedActor1 = 8;
// The mask strips the other pair flags, such as kPairNotifyContactPoints, when DeliverReports
// works out which events a contact pair asked for: 4 | 8 | 16 = 28.
constexpr uint32_t kReportEvents = kPairNotifyTouchFound | kPairNotifyTouchPersists | kPairNotifyTouchLost;

// Orders by the first shape's address, then by the second's. The template lets a PairState be
// compared with a PairCandidate, since both carry shapes[2] in the same key order.
template <class A, class B>
bool KeyLess(const A& a, const B& b)
{
    if (a.shapes[0] != b.shapes[0])
        return a.shapes[0] < b.shapes[0];
    return a.shapes[1] < b.shapes[1];
}

template <class A, class B>
bool SameKey(const A& a, const B& b)
{
    return a.shapes[0] == b.shapes[0] && a.shapes[1] == b.shapes[1];
}

bool IsShapeOf(const Scene::PairState& state, const void* what)
{
    return state.shapes[0] == what || state.shapes[1] == what;
}

bool IsActorOf(const Scene::PairState& state, const void* what)
{
    return state.actors[0] == what || state.actors[1] == what;
}
} // namespace

// Copies at most bufferSize points and returns how many were written: with 5 contacts and room for
// 3 it returns 3. The points belong to the scene's reused buffer, so this has to be called while
// onContact is still running.
uint32_t ContactPair::extractContacts(ContactPairPoint* buffer, uint32_t bufferSize) const
{
    const uint32_t count = contactCount < bufferSize ? contactCount : bufferSize;
    for (uint32_t i = 0; i < count; ++i)
        buffer[i] = points[i];
    return count;
}

void Scene::ForgetShapePairs(const Shape& shape)
{
    ForgetPairsWhere(&IsShapeOf, &shape, false);
}

void Scene::ForgetActorPairs(const Actor& actor)
{
    ForgetPairsWhere(&IsActorOf, &actor, true);
}

// Moves the matching pairs out of m_Touching and into m_RemovedPairs, where they wait for the next
// DeliverReports to announce them as lost. Taking them out here also keeps that step from
// reporting the same loss a second time.
void Scene::ForgetPairsWhere(bool (*matches)(const PairState&, const void*), const void* what, bool actorRemoved)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_Touching.size(); ++i)
    {
        // The entry is copied before anything is written. As kept is at most i, compacting in
        // place cannot overwrite an entry still to be read, and the survivors keep their key
        // order, which the merge in DeliverReports depends on.
        PairState state = m_Touching[i];
        if (!matches(state, what))
        {
            m_Touching[kept++] = state;
            continue;
        }
        for (int side = 0; side < 2; ++side)
        {
            const bool gone = actorRemoved ? state.actors[side] == what : state.shapes[side] == what;
            // Removing an actor marks its shape as gone too: side 1 gets 2 | 8 = 10. Removing a
            // shape alone on that side gets 2, and the actor pointer remains usable for the
            // report.
            if (gone)
                state.removed |= static_cast<uint8_t>((side == 0 ? kRemovedShape0 : kRemovedShape1) |
                                                      (actorRemoved ? (side == 0 ? kRemovedActor0 : kRemovedActor1) : 0));
        }
        m_RemovedPairs.push_back(state);
    }
    m_Touching.resize_uninitialized(kept);
}

// Key order; candidates were found in (manifold, point) order, which breaks key ties as a stable sort
// would. The whole key is unique, so a strictly ascending arrangement is the sorted one.
void Scene::SortCandidates(dynamic_array<PairCandidate>& candidates)
{
    // The manifold and point tie-breaks are spelled out, so std::sort suffices although it is not
    // stable. No two candidates compare equal: a manifold gives either one candidate or one for
    // each point.
    const auto before = [](const PairCandidate& x, const PairCandidate& y) {
        if (!SameKey(x, y))
            return KeyLess(x, y);
        return x.manifold != y.manifold ? x.manifold < y.manifold : x.firstPoint < y.firstPoint;
    };
    const size_t count = candidates.size();
    dynamic_array<PairCandidate>& sorted = m_SortedCandidates;
    sorted.resize_uninitialized(count);
    // The manifolds seldom change from one step to the next: the last step's order is tried first.
    bool ordered = false;
    // m_CandidateOrder is a permutation of 0 to size - 1, so with an equal count its indices are
    // in range for the new candidates as well. A wrong guess costs one linear pass, because the
    // neighbour check below refuses it and the full sort runs.
    if (m_CandidateOrder.size() == count)
    {
        for (size_t i = 0; i < count; ++i)
            sorted[i] = candidates[m_CandidateOrder[i]];
        ordered = true;
        for (size_t i = 1; i < count && ordered; ++i)
            ordered = before(sorted[i - 1], sorted[i]);
    }
    if (!ordered)
    {
        m_CandidateOrder.resize_uninitialized(count);
        for (size_t i = 0; i < count; ++i)
            m_CandidateOrder[i] = static_cast<uint32_t>(i);
        std::sort(m_CandidateOrder.begin(), m_CandidateOrder.end(),
                  [&](uint32_t x, uint32_t y) { return before(candidates[x], candidates[y]); });
        for (size_t i = 0; i < count; ++i)
            sorted[i] = candidates[m_CandidateOrder[i]];
    }
    // Swapping hands the sorted buffer to the caller and leaves the other one in
    // m_SortedCandidates, so both allocations are reused by the next step.
    std::swap(candidates, sorted);
}

// A point counts as touch at a distance of at most the two contact offsets; for a trigger at 0 or
// less. Shapes are put in key order: a trigger first, otherwise the lower address first.
void Scene::FindTouchingPairs(dynamic_array<PairState>& current, dynamic_array<PairCandidate>& candidates)
{
    const int manifolds = m_Dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        const btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(m);
        const btCollisionObject* object0 = manifold->getBody0();
        const btCollisionObject* object1 = manifold->getBody1();
        // Without a compound every point of the manifold joins the same two shapes: one candidate.
        const bool perPoint = object0->getCollisionShape()->isCompound() || object1->getCollisionShape()->isCompound();
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // With a compound, different points of one manifold can name different children, and
            // so different shape pairs. This is why the shapes are looked up for each point.
            Shape* a = ShapeOfSolverObject(object0, ChildIndexOf(object0, point.m_index0));
            Shape* b = ShapeOfSolverObject(object1, ChildIndexOf(object1, point.m_index1));
            if (a == nullptr || b == nullptr || a->getActor() == b->getActor())
                continue;
            const bool trigger = a->IsTriggerShape() || b->IsTriggerShape();
            const float threshold = trigger ? 0.0f : a->getContactOffset() + b->getContactOffset();
            // Written as a negated comparison so that a NaN distance is refused as well. With
            // contact offsets of 0.01 and 0.02, a gap of 0.025 counts as touching for a solid pair
            // but not for a trigger pair.
            if (!(point.getDistance() <= threshold))
                continue;
            // The order depends on the two shapes alone, not on which one the solver made body 0,
            // so a pair has the same key in each step. If a is solid and b a trigger they are
            // swapped; if both are triggers the lower address goes first.
            const bool swap = trigger ? (!a->IsTriggerShape() || (b->IsTriggerShape() && b < a)) : b < a;
            PairCandidate candidate;
            candidate.shapes[0] = swap ? b : a;
            candidate.shapes[1] = swap ? a : b;
            candidate.manifold = m;
            // -1 stands for the whole manifold. Only the points up to the first touching one were
            // tested then, so DeliverReports tests the distances again when it collects the
            // points.
            candidate.firstPoint = perPoint ? p : -1;
            candidates.push_back(candidate);
            if (!perPoint)
                break;
        }
    }
    SortCandidates(candidates);
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        // Sorting has put equal keys side by side, so comparing with the neighbour is enough to
        // ask the filter once for each pair. A pair the filter refuses stays out of current and is
        // reported lost if it touched in the last step.
        if (i > 0 && SameKey(candidates[i], candidates[i - 1]))
            continue;
        Shape* a = candidates[i].shapes[0];
        Shape* b = candidates[i].shapes[1];
        uint32_t pairFlags = 0;
        if (!FilterStepShapePair(*a, *b, pairFlags))
            continue;
        PairState state;
        state.shapes[0] = a;
        state.shapes[1] = b;
        state.actors[0] = a->getActor();
        state.actors[1] = b->getActor();
        state.pairFlags = pairFlags;
        state.order = static_cast<uint32_t>(i); // index of the pair's first candidate
        state.trigger = a->IsTriggerShape() || b->IsTriggerShape();
        state.removed = 0;
        current.push_back(state);
    }
}

void Scene::DeliverReports()
{
    using Report = PairReport;
    dynamic_array<PairCandidate>& candidates = m_Candidates;
    dynamic_array<PairState>& current = m_CurrentPairs;
    candidates.clear();
    current.clear();
    FindTouchingPairs(current, candidates);

    // Events per current pair; pairs only in the last step are lost.
    dynamic_array<Report>& reports = m_Reports;
    reports.clear();
    size_t previous = 0;
    // Merges two lists sorted by key. If A and C touched last step and B and C touch now, B first
    // flushes A as lost and is itself found, then C matches and persists. Either list out of key
    // order would yield false losses and finds.
    for (const PairState& state : current)
    {
        while (previous < m_Touching.size() && KeyLess(m_Touching[previous], state))
        {
            reports.push_back({m_Touching[previous], kPairNotifyTouchLost, 0, 0x80000000u + m_Touching[previous].order});
            ++previous;
        }
        const bool persists = previous < m_Touching.size() && SameKey(m_Touching[previous], state);
        // Two numbers part ways here. state.order is the index of the pair's first candidate in
        // this step and goes into the report, while kept.order is a running number given when the
        // pair was found, which it keeps for as long as it touches.
        PairState kept = state;
        kept.order = persists ? m_Touching[previous].order : m_NextPairOrder++;
        reports.push_back({kept, persists ? uint32_t(kPairNotifyTouchPersists) : uint32_t(kPairNotifyTouchFound), state.order, state.order});
        if (persists)
            ++previous;
    }
    for (; previous < m_Touching.size(); ++previous)
        reports.push_back({m_Touching[previous], kPairNotifyTouchLost, 0, 0x80000000u + m_Touching[previous].order});

    // The touching set for the next step keeps the orders pairs were found in.
    m_Touching.clear();
    // This has to run before the reports are sorted below: they are still in key order now, and
    // m_Touching must be in key order for the next step's merge.
    for (const Report& report : reports)
    {
        if (report.events != kPairNotifyTouchLost)
            m_Touching.push_back(report.state);
    }

    // Pairs of removed shapes first, then lost pairs in the order they were found, then current pairs in
    // manifold order: a shape replaced in place loses its old pair before the new one is found.
    // A step that lost no pair leaves the reports in manifold order already: nothing to move then.
    const auto reportBefore = [](const Report& x, const Report& y) {
        const bool lostX = x.events == kPairNotifyTouchLost;
        const bool lostY = y.events == kPairNotifyTouchLost;
        if (lostX != lostY)
            return lostX;
        return lostX ? x.state.order < y.state.order : x.sortKey < y.sortKey;
    };
    if (!std::is_sorted(reports.begin(), reports.end(), reportBefore))
        std::stable_sort(reports.begin(), reports.end(), reportBefore);
    if (!m_RemovedPairs.empty())
    {
        std::stable_sort(m_RemovedPairs.begin(), m_RemovedPairs.end(), [](const PairState& x, const PairState& y) { return x.order < y.order; });
        dynamic_array<Report>& ordered = m_OrderedReports;
        ordered.clear();
        ordered.reserve(m_RemovedPairs.size() + reports.size());
        // A removed shape or actor may no longer exist, so these reports must not follow their
        // pointers. As lost events they skip the point collection below, which is where the shapes
        // are dereferenced.
        for (const PairState& state : m_RemovedPairs)
            ordered.push_back({state, kPairNotifyTouchLost, 0, 0});
        for (const Report& report : reports)
            ordered.push_back(report);
        std::swap(reports, ordered);
        // Emptied before any callback runs, so pairs forgotten during a callback are kept for the
        // next call.
        m_RemovedPairs.clear();
    }

    // The return comes after the bookkeeping: a callback installed later sees pairs that already
    // touch as persisting, not as newly found.
    if (m_EventCallback == nullptr)
        return;

    dynamic_array<TriggerPair>& triggers = m_TriggerPairs;
    triggers.clear();
    for (const Report& report : reports)
    {
        // pairFlags are the filter's answer for this step, or for a lost pair the answer from the
        // last step in which it touched. Triggers go out in one batch, before the contact pairs,
        // which get one call each.
        if (!report.state.trigger || (report.events & report.state.pairFlags) == 0)
            continue;
        TriggerPair pair;
        pair.triggerShape = report.state.shapes[0];
        pair.otherShape = report.state.shapes[1];
        pair.triggerActor = (report.state.removed & kRemovedActor0) != 0 ? nullptr : report.state.actors[0];
        pair.otherActor = (report.state.removed & kRemovedActor1) != 0 ? nullptr : report.state.actors[1];
        pair.status = report.events;
        pair.flags = static_cast<uint8_t>(((report.state.removed & kRemovedShape0) != 0 ? kTriggerPairRemovedTrigger : 0) |
                                          ((report.state.removed & kRemovedShape1) != 0 ? kTriggerPairRemovedOther : 0));
        triggers.push_back(pair);
    }
    if (!triggers.empty())
        m_EventCallback->onTrigger(triggers.data(), static_cast<uint32_t>(triggers.size()));

    dynamic_array<ContactPairPoint>& points = m_ContactPoints;
    for (const Report& report : reports)
    {
        const PairState& state = report.state;
        const uint32_t events = report.events & state.pairFlags & kReportEvents;
        if (state.trigger || events == 0)
            continue;
        ContactPairHeader header;
        header.actors[0] = state.actors[0];
        header.actors[1] = state.actors[1];
        header.flags = static_cast<uint16_t>(((state.removed & kRemovedActor0) != 0 ? kContactHeaderRemovedActor0 : 0) |
                                             ((state.removed & kRemovedActor1) != 0 ? kContactHeaderRemovedActor1 : 0));
        ContactPair pair;
        pair.shapes[0] = state.shapes[0];
        pair.shapes[1] = state.shapes[1];
        pair.events = static_cast<uint16_t>(events);
        pair.flags = static_cast<uint16_t>(((state.removed & kRemovedShape0) != 0 ? kContactPairRemovedShape0 : 0) |
                                           ((state.removed & kRemovedShape1) != 0 ? kContactPairRemovedShape1 : 0));
        points.clear();
        if (events != kPairNotifyTouchLost && (state.pairFlags & kPairNotifyContactPoints) != 0)
        {
            // The candidates of one pair form a contiguous run that starts at firstCandidate. A
            // compound pair touching at points 0 and 2 of manifold 5 has two entries there, (5, 0)
            // and (5, 2).
            for (size_t c = report.firstCandidate; c < candidates.size() && SameKey(candidates[c], state); ++c)
            {
                const btPersistentManifold* manifold = m_Dispatcher->getManifoldByIndexInternal(candidates[c].manifold);
                const bool allPoints = candidates[c].firstPoint < 0;
                const int first = allPoints ? 0 : candidates[c].firstPoint;
                const int last = allPoints ? manifold->getNumContacts() : first + 1;
                const float threshold = state.shapes[0]->getContactOffset() + state.shapes[1]->getContactOffset();
                for (int p = first; p < last; ++p)
                {
                    const btManifoldPoint& point = manifold->getContactPoint(p);
                    if (allPoints && !(point.getDistance() <= threshold))
                        continue;
                    // The solver's normal points from its body 1 to body 0; ours from shape 1 to shape 0.
                    const btCollisionObject* object0 = manifold->getBody0();
                    const bool sameOrder = ShapeOfSolverObject(object0, ChildIndexOf(object0, point.m_index0)) == state.shapes[0];
                    const Vector3f normal = FromSolver(point.m_normalWorldOnB) * (sameOrder ? 1.0f : -1.0f);
                    ContactPairPoint out;
                    // Both branches give the point on shape 1's surface: the solver's B side is
                    // its body 1, which is our shape 1 if the orders agree and our shape 0 if they
                    // do not.
                    out.position = FromSolver(sameOrder ? point.getPositionWorldOnB() : point.getPositionWorldOnA());
                    out.separation = point.getDistance();
                    out.normal = normal;
                    out.internalFaceIndex0 = 0;
                    out.internalFaceIndex1 = 0;
                    out.impulse = normal * point.getAppliedImpulse();
                    points.push_back(out);
                }
            }
            pair.flags |= kContactPairHasImpulses;
        }
        // Taken after the loop, since push_back may move the buffer. The pointer holds for this
        // one onContact call; the next pair clears and refills the same array.
        pair.points = points.data();
        // Clamped before the narrowing cast: 70000 points become 65535 instead of wrapping round
        // to 4464.
        pair.contactCount = static_cast<uint16_t>(std::min<size_t>(points.size(), 0xFFFF));
        m_EventCallback->onContact(header, &pair, 1);
    }
}
} // namespace PhysicsKit
