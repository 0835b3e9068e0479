/*
 * Stops, pauses, resumes and counts tweens across the library, on one object or on an object with
 * its subtree, optionally narrowed by kind or label. The library-wide stop, pause and resume forms
 * take the hosts from the pending tables and hand each to the per-object form. That form goes
 * through ForEachTween, which collects the host's Tweener components and applies a filter and an
 * action to them. The library-wide counts read the pending tables alone.
 */
#include <utility>

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/Support/Tween/TweenTable.h"
#include "Scripts/Support/Tween/Tweener.h"

using namespace Support::TweenTable;
using System::Collections::Hashtable;
using TavixEngine::GameObject;
using Support::Tweener;

namespace
{
using HostList = System::Collections::Generic::List<GameObject*>;

// The hosts of the pending tables, in list order, copied before any of them is acted on.
HostList* PendingHosts()
{
    HostList* hosts = HostList::New();
    // One entry per table, so a host with two queued tables is listed and visited twice.
    for (Hashtable* table : *Tweener::PendingTables())
        hosts->Add(VortanCast<GameObject>(Get(table, Support::KeyHost)));
    return hosts;
}

// Library-wide forms skip hosts destroyed since their table was queued: there is nothing left to act on.
template <class Action>
void ForEachLiveHost(HostList* hosts, Action action)
{
    for (GameObject* host : *hosts)
    {
        if (TavixEngine::Object::IsAlive(host))
            action(host);
    }
}

using TweenList = System::Collections::Generic::List<Tweener*>;

// The last walk's list, refilled by the next one so a walk allocates nothing; a walk that starts while
// another holds it makes its own. Static data: the collector sees it.
TweenList* g_SpareTweens = nullptr;

// Collects all components before acting, so an action that removes one does not disturb the
// search. A null target raises before the spare list is taken.
template <class Select, class Action>
void ForEachTween(GameObject* target, Select select, Action action)
{
    VortanNotNull(target);
    // The exchange leaves null behind, which is how a nested walk knows to make its own list. Both
    // lists are handed back at the end, and the outer one, returned last, is kept. If an action
    // raises, nothing is handed back and the next walk allocates again.
    TweenList* tweens = g_SpareTweens != nullptr ? std::exchange(g_SpareTweens, nullptr) : TweenList::New();
    // The search of GetComponentsOfType<Tweener>, into the list.
    target->GetComponentsInternal(TavixEngine::TypeArgument<Tweener>(), true, false, true, false, tweens);
    for (int32_t i = 0; i < tweens->get_Count(); ++i)
    {
        Tweener* tween = tweens->get_Item(i);
        if (select(tween))
            action(tween);
    }
    // Emptied before it is kept, so the spare list does not hold on to tweens between walks.
    tweens->Clear();
    g_SpareTweens = tweens;
}

void Stop(Tweener* tween)
{
    tween->Dispose();
}

void Pause(Tweener* tween)
{
    if (tween->startDelay > 0.0f)
    {
        // Leaves only the rest of the delay: a delay of 2 that began at time 10 and is paused at
        // 10.5 becomes 1.5. The running wait still counts the old length, so it is ended as well.
        tween->startDelay -= TavixEngine::Time::get_time() - tween->delayStartTime;
        tween->StopCoroutine(Support::TweenText("WaitOutStartDelay"));
    }
    // Set before the component is disabled, so code that reacts to the disabling already finds the
    // flag.
    tween->paused = true;
    tween->set_enabled(false);
}

void Resume(Tweener* tween)
{
    // Only enables the component; the paused flag and the shortened delay stay as Pause left them
    // for the tween itself to handle.
    tween->set_enabled(true);
}

bool Any(Tweener*)
{
    return true;
}

// The object form, then each child's subtree when asked.
template <class ObjectForm>
void WithSubtree(GameObject* target, bool withChildren, ObjectForm objectForm)
{
    objectForm(target);
    if (!withChildren)
        return;
    // Passes true on, so the walk reaches all depths, each parent before its children.
    ForEachChildObject(target, [&](GameObject* child) { WithSubtree(child, true, objectForm); });
}

// Labels have to match as a whole and in case, unlike kinds, which match by prefix.
bool LabelIs(Tweener* tween, System::String* label)
{
    return System::String::op_Equality(tween->label, label);
}
} // namespace

// Compares the text, ignoring case, with the start of kind and variant joined together. For a kind
// "move" with variant "to", the texts "move" and "MoveTo" match and "moveby" does not. An empty
// text matches every tween.
bool Support::Tweener::MatchesKind(System::String* tweenKind, System::String* tweenVariant, System::String* kindText)
{
    VortanNotNull(kindText);
    // A tween may lack a variant, as the one-shot sound does, so null counts as empty text.
    System::String* whole = System::String::Concat(tweenKind == nullptr ? System::String::Empty() : tweenKind,
                                                   tweenVariant == nullptr ? System::String::Empty() : tweenVariant);
    // Longer than the tween's own text: no match rather than a failure half-way through a walk.
    if (kindText->Length() > whole->Length())
        return false;
    System::String* prefix = System::String::New(whole->Chars(), kindText->Length());
    return prefix->ToLowerInvariant()->ContentEquals(kindText->ToLowerInvariant());
}

void Support::Tweener::StopAll()
{
    // No liveness filter is needed in this loop, because StopAllOn returns at once for a destroyed
    // host.
    for (GameObject* host : *PendingHosts())
        StopAllOn(host);
    // Also drops the tables whose hosts are gone, which the loop above could not act on. It comes
    // last because the hosts are found through these tables.
    PendingTables()->Clear();
}

void Support::Tweener::StopAllOn(GameObject* target)
{
    // A null or destroyed target is quietly ignored here, while the kind and label forms raise for
    // null.
    if (!TavixEngine::Object::IsAlive(target))
        return;
    // Most calls find nothing to stop (a drag stops its stars' tweens every frame): the walk's list is
    // the last walk's, so one search allocates nothing either way.
    ForEachTween(target, &Any, &Stop);
}

void Support::Tweener::StopAllOn(GameObject* target, bool withChildren)
{
    WithSubtree(target, withChildren, [](GameObject* object) { StopAllOn(object); });
}

void Support::Tweener::StopKind(System::String* kindText)
{
    // Checked up front so that a null text raises even when nothing is pending and MatchesKind
    // would not be reached.
    VortanNotNull(kindText);
    ForEachLiveHost(PendingHosts(), [&](GameObject* host) { StopKindOn(host, kindText); });
}

void Support::Tweener::StopKindOn(GameObject* target, System::String* kindText)
{
    ForEachTween(target, [&](Tweener* tween) { return MatchesKind(tween->kind, tween->variant, kindText); }, &Stop);
}

void Support::Tweener::StopKindOn(GameObject* target, System::String* kindText, bool withChildren)
{
    WithSubtree(target, withChildren, [&](GameObject* object) { StopKindOn(object, kindText); });
}

void Support::Tweener::StopLabelled(System::String* labelText)
{
    ForEachLiveHost(PendingHosts(), [&](GameObject* host) { StopLabelledOn(host, labelText); });
}

void Support::Tweener::StopLabelledOn(GameObject* target, System::String* labelText)
{
    // A null label is allowed: the string comparison accepts it and then selects the tweens that
    // have no label.
    ForEachTween(target, [&](Tweener* tween) { return LabelIs(tween, labelText); }, &Stop);
}

void Support::Tweener::StopLabelledOn(GameObject* target, System::String* labelText, bool withChildren)
{
    WithSubtree(target, withChildren, [&](GameObject* object) { StopLabelledOn(object, labelText); });
}

void Support::Tweener::PauseAll()
{
    System::Collections::Generic::List<Hashtable*>* tables = PendingTables();
    // Walks the pending list itself, not a copy of the hosts. A table removed during the walk
    // would move the following ones down and make the index skip one, so the action must leave the
    // list alone.
    for (int32_t i = 0; i < tables->get_Count(); ++i)
    {
        GameObject* host = VortanCast<GameObject>(Get(tables->get_Item(i), KeyHost));
        if (TavixEngine::Object::IsAlive(host))
            PauseAllOn(host);
    }
}

void Support::Tweener::PauseAllOn(GameObject* target)
{
    ForEachTween(target, &Any, &Pause);
}

void Support::Tweener::PauseAllOn(GameObject* target, bool withChildren)
{
    WithSubtree(target, withChildren, [](GameObject* object) { PauseAllOn(object); });
}

void Support::Tweener::PauseKind(System::String* kindText)
{
    VortanNotNull(kindText);
    ForEachLiveHost(PendingHosts(), [&](GameObject* host) { PauseKindOn(host, kindText); });
}

void Support::Tweener::PauseKindOn(GameObject* target, System::String* kindText)
{
    ForEachTween(target, [&](Tweener* tween) { return MatchesKind(tween->kind, tween->variant, kindText); }, &Pause);
}

void Support::Tweener::PauseKindOn(GameObject* target, System::String* kindText, bool withChildren)
{
    WithSubtree(target, withChildren, [&](GameObject* object) { PauseKindOn(object, kindText); });
}

void Support::Tweener::ResumeAll()
{
    System::Collections::Generic::List<Hashtable*>* tables = PendingTables();
    // The same walk over the live list as in PauseAll, with the same condition.
    for (int32_t i = 0; i < tables->get_Count(); ++i)
    {
        GameObject* host = VortanCast<GameObject>(Get(tables->get_Item(i), KeyHost));
        if (TavixEngine::Object::IsAlive(host))
            ResumeAllOn(host);
    }
}

void Support::Tweener::ResumeAllOn(GameObject* target)
{
    ForEachTween(target, &Any, &Resume);
}

void Support::Tweener::ResumeAllOn(GameObject* target, bool withChildren)
{
    WithSubtree(target, withChildren, [](GameObject* object) { ResumeAllOn(object); });
}

void Support::Tweener::ResumeKind(System::String* kindText)
{
    VortanNotNull(kindText);
    ForEachLiveHost(PendingHosts(), [&](GameObject* host) { ResumeKindOn(host, kindText); });
}

void Support::Tweener::ResumeKindOn(GameObject* target, System::String* kindText)
{
    ForEachTween(target, [&](Tweener* tween) { return MatchesKind(tween->kind, tween->variant, kindText); }, &Resume);
}

void Support::Tweener::ResumeKindOn(GameObject* target, System::String* kindText, bool withChildren)
{
    WithSubtree(target, withChildren, [&](GameObject* object) { ResumeKindOn(object, kindText); });
}

int32_t Support::Tweener::CountAll()
{
    // Counts queued tables, not components, and does not test whether their hosts are still alive.
    return PendingTables()->get_Count();
}

int32_t Support::Tweener::CountKind(System::String* kindText)
{
    VortanNotNull(kindText);
    int32_t count = 0;
    for (Hashtable* table : *PendingTables())
    {
        // The kind comes from the table's own entries, so no component search is made. A missing
        // kind or variant reads as null, which MatchesKind accepts.
        if (MatchesKind(StringOrNull(table, KeyKind), StringOrNull(table, KeyVariant), kindText))
            ++count;
    }
    return count;
}

int32_t Support::Tweener::CountOn(GameObject* target)
{
    // Counts the components on the object itself, which can differ from the number of tables
    // queued for it.
    return VortanNotNull(target)->GetComponentsOfType<Tweener>()->Length();
}

int32_t Support::Tweener::CountKindOn(GameObject* target, System::String* kindText)
{
    int32_t count = 0;
    // The filter does the selecting and the action only counts, so no tween is changed.
    ForEachTween(target, [&](Tweener* tween) { return MatchesKind(tween->kind, tween->variant, kindText); },
                 [&](Tweener*) { ++count; });
    return count;
}
