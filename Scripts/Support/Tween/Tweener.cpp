/*
 * Describes the tween component and three of its enums to the script runtime, and gives access to
 * the shared list of argument tables. A creator queues a table in that list and then adds a
 * Tweener to the host; Awake takes the table and reads it into the fields registered here. The
 * setup turns those fields into start and end values and picks a step operation, which the frame
 * steps then apply.
 */
#include "Scripts/Support/Tween/Tweener.h"

#include "Scripts/Support/ScriptImage.h"
#include "Scripts/Support/Tween/TweenTable.h"

VORTAN_ENUM_BEGIN(Support::RepeatMode, Support::kImage, Support::kNamespace, "RepeatMode", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(None);
    VORTAN_ENUM_VALUE(Restart);
    VORTAN_ENUM_VALUE(PingPong);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(Support::CoordFrame, Support::kImage, Support::kNamespace, "CoordFrame", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(World);
    // A table that names no frame falls back on Self from TweenDefaults, while the field itself
    // starts as World, so the value means little before the table has been read.
    VORTAN_ENUM_VALUE(Self);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(Support::ColorProperty, Support::kImage, Support::kNamespace, "ColorProperty", kVortanTypeAttrPublic)
    members.Value(Support::ColourPropertyName(ThisEnum::Color), ThisEnum::Color);
    members.Value(Support::ColourPropertyName(ThisEnum::SpecColor), ThisEnum::SpecColor);
    members.Value(Support::ColourPropertyName(ThisEnum::Emission), ThisEnum::Emission);
    members.Value(Support::ColourPropertyName(ThisEnum::ReflectColor), ThisEnum::ReflectColor);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(Support::Tweener, Support::kImage, Support::kNamespace, "Tweener", kVortanTypeAttrPublic)
    VORTAN_FIELD(arguments, kVortanFieldAttrPublic);
    // This order is not the memory layout: the class keeps ownTransform, the two function fields
    // and vectors3 right behind arguments for the sake of the cache. Reordering the members there
    // needs no change here.
    VORTAN_FIELD(tweenId, kVortanFieldAttrPublic);
    VORTAN_FIELD(kind, kVortanFieldAttrPublic);
    VORTAN_FIELD(variant, kVortanFieldAttrPublic);
    VORTAN_FIELD(label, kVortanFieldAttrPublic);
    VORTAN_FIELD(duration, kVortanFieldAttrPublic);
    VORTAN_FIELD(startDelay, kVortanFieldAttrPublic);
    // Changing this value alone does not change the running curve; SelectEaseFunction has to bind
    // it into easeFunction.
    VORTAN_FIELD(easeCurve, kVortanFieldAttrPublic);
    VORTAN_FIELD(repeatMode, kVortanFieldAttrPublic);
    VORTAN_FIELD(coordFrame, kVortanFieldAttrPublic);
    VORTAN_FIELD(colourProperty, kVortanFieldAttrPublic);
    VORTAN_FIELD(useLocal, kVortanFieldAttrPublic);
    VORTAN_FIELD(unscaledTime, kVortanFieldAttrPublic);
    // Decides whether Update or FixedUpdate carries out the frame step.
    VORTAN_FIELD(hasRigidBody, kVortanFieldAttrPublic);
    VORTAN_FIELD(running, kVortanFieldAttrPublic);
    VORTAN_FIELD(paused, kVortanFieldAttrPublic);
    VORTAN_FIELD(repeating, kVortanFieldAttrPublic);
    VORTAN_FIELD(reversed, kVortanFieldAttrPublic);
    VORTAN_FIELD(delayInterrupted, kVortanFieldAttrPublic);
    VORTAN_FIELD(elapsed, kVortanFieldAttrPublic);
    VORTAN_FIELD(progress, kVortanFieldAttrPublic);
    VORTAN_FIELD(delayStartTime, kVortanFieldAttrPublic);
    VORTAN_FIELD(lastRealTime, kVortanFieldAttrPublic);
    VORTAN_FIELD(ownTransform, kVortanFieldAttrPublic);
    VORTAN_FIELD(soundSource, kVortanFieldAttrPublic);
    // Each setup allocates its working array anew, so a reference kept from an earlier setup no
    // longer sees the tween's values.
    VORTAN_FIELD(vectors3, kVortanFieldAttrPublic);
    VORTAN_FIELD(vectors2, kVortanFieldAttrPublic);
    VORTAN_FIELD(colours, kVortanFieldAttrPublic);
    VORTAN_FIELD(floats, kVortanFieldAttrPublic);
    VORTAN_FIELD(rects, kVortanFieldAttrPublic);
    VORTAN_FIELD(pathSpline, kVortanFieldAttrPublic);
    VORTAN_FIELD(beforeUpdate, kVortanFieldAttrPublic);
    VORTAN_FIELD(afterUpdate, kVortanFieldAttrPublic);
    VORTAN_STATIC_FIELD(pendingTables, kVortanFieldAttrPublic);
    VORTAN_STATIC_FIELD(screenFadeObject, kVortanFieldAttrPublic);
    // The attributes here are independent of C++ access: Awake is registered as private but is a
    // public member of the class.
    VORTAN_METHOD(Awake, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FixedUpdate, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LateUpdate, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnEnable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDisable, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnDestroy, kVortanMethodAttrPrivate);
    VORTAN_METHOD(WaitOutStartDelay, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RestartAfterDelay, kVortanMethodAttrPrivate);
    VORTAN_METHOD(StartRun, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Step, kVortanMethodAttrPrivate);
    VORTAN_METHOD(AdvanceProgress, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Finish, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Repeat, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ResolveConflicts, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Dispose, kVortanMethodAttrPrivate);
    VORTAN_METHOD(ContinueDelay, kVortanMethodAttrPrivate);
    // Must run before the first step, since it chooses applyStep, and ApplyStep raises
    // NullReferenceException while that is unset.
    VORTAN_METHOD(PrepareEndpoints, kVortanMethodAttrPrivate);
    // Takes the shorter way round: from 350 to 10 degrees it turns 20 forward, not 340 back.
    VORTAN_METHOD(WrapAngleLerp, kVortanMethodAttrPublic);
    VORTAN_METHOD(ImpulseCurve, kVortanMethodAttrPublic);
    // No overloaded method is in this list; the creators with a table form and a short form, such
    // as TweenPositionTo, are therefore absent.
    VORTAN_METHOD(TweenValue, kVortanMethodAttrPublic);
    VORTAN_METHOD(TweenZeroMove, kVortanMethodAttrPublic);
    VORTAN_METHOD(StopAll, kVortanMethodAttrPublic);
    VORTAN_METHOD(PauseAll, kVortanMethodAttrPublic);
    VORTAN_METHOD(ResumeAll, kVortanMethodAttrPublic);
    VORTAN_METHOD(CountAll, kVortanMethodAttrPublic);
    VORTAN_METHOD(CountKind, kVortanMethodAttrPublic);
    VORTAN_METHOD(CountOn, kVortanMethodAttrPublic);
    VORTAN_METHOD(CountKindOn, kVortanMethodAttrPublic);
    VORTAN_METHOD(StopKind, kVortanMethodAttrPublic);
    VORTAN_METHOD(StopLabelled, kVortanMethodAttrPublic);
    VORTAN_METHOD(PauseKind, kVortanMethodAttrPublic);
    VORTAN_METHOD(ResumeKind, kVortanMethodAttrPublic);
    VORTAN_METHOD(ApproachFloat, kVortanMethodAttrPublic);
    VORTAN_METHOD(ApproachVector2, kVortanMethodAttrPublic);
    VORTAN_METHOD(ApproachVector3, kVortanMethodAttrPublic);
    VORTAN_METHOD(ApproachRect, kVortanMethodAttrPublic);
    VORTAN_METHOD(ReadArguments, kVortanMethodAttrPublic);
    VORTAN_METHOD(SelectEaseFunction, kVortanMethodAttrPublic);
    VORTAN_METHOD(MakeArguments, kVortanMethodAttrPublic);
    VORTAN_METHOD(NormaliseArguments, kVortanMethodAttrPublic);
    VORTAN_METHOD(NewTweenId, kVortanMethodAttrPublic);
    // The table has to be queued before the component is added, because Awake looks for it in the
    // pending list.
    VORTAN_METHOD(QueueAndAttach, kVortanMethodAttrPublic);
    VORTAN_METHOD(PadPathControlPoints, kVortanMethodAttrPublic);
    // Expects the array that PadPathControlPoints returns, not the caller's raw waypoints.
    VORTAN_METHOD(SamplePathCurve, kVortanMethodAttrPublic);
    VORTAN_METHOD(MakeSolidScreenTexture, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetScreenFadeDepth, kVortanMethodAttrPublic);
    VORTAN_METHOD(RemoveScreenFade, kVortanMethodAttrPublic);
    VORTAN_METHOD(SwapScreenFadeTexture, kVortanMethodAttrPublic);
    VORTAN_METHOD(DrawPolyline, kVortanMethodAttrPublic);
    VORTAN_METHOD(DrawPathCurve, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

System::Collections::Generic::List<Support::Hashtable*>* Support::Tweener::PendingTables()
{
    // The field stays null until the first call, so code reading pendingTables directly must allow
    // for null. An emptied list is kept, not replaced.
    if (pendingTables == nullptr)
        pendingTables = System::Collections::Generic::List<Hashtable*>::New();
    // This is the shared list itself, not a copy: adding or removing a table while another caller
    // walks it shifts the entries under that caller.
    return pendingTables;
}
