#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/GUI.h"
#include "Scripts/EngineApi/Rect.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Texture.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"
#include "Scripts/Support/Tween/EaseCurves.h"
#include "Scripts/Support/Tween/PathSpline.h"
#include "Scripts/Support/Tween/TweenEnums.h"
#include "Scripts/Support/Tween/TweenTexts.h"

// The tween component. One class, spread over files by concern:
//   Tweener.cpp          registration, defaults, the static state, the constructor
//   TweenArguments.cpp   making, normalising and queueing argument tables; tween ids
//   TweenReading.cpp     Awake: the component takes its table and reads it into its fields
//   EaseCurves.cpp       the 32 curves (SelectEaseFunction, in TweenReading.cpp, binds one)
//   ScreenFade.cpp       the screen-fade overlay and its solid texture
//   PathCurves.cpp       padding, sampling, measuring and placing on paths
//   PathDrawing.cpp      the polyline and path-curve drawing entries
//   TweenCreators.cpp    the creators and their preparations
//   TweenSetup.cpp       PrepareEndpoints: start and end values, the step operation
//   TweenSteps.cpp       the step operations, the impulse curve
//   TweenSmoothing.cpp   the per-frame approach and smoothing operations
//   TweenLifeCycle.cpp   the engine messages, coroutines, passes, callbacks, conflicts, disposal
//   TweenControl.cpp     stopping, pausing, resuming and counting
// Everything runs on the main thread; the static state is shared by every tween without locks.
namespace Support
{
using Hashtable = System::Collections::Hashtable;
using Vector3Array = System::ArrayOf<TavixEngine::Vector3>;
using TransformArray = System::ArrayOf<TavixEngine::Transform*>;

// The defaults a table falls back on; set once, when the class is first used.
struct TweenDefaults
{
    static inline float duration = 1.0f;
    static inline float delay = 0.0f;
    static inline ColorProperty colourProperty = ColorProperty::Color;
    static inline EaseCurve easeCurve = kDefaultEaseCurve;
    static inline bool useLocal = false;
    static inline CoordFrame coordFrame = CoordFrame::Self;
    static inline TavixEngine::Color colour = TavixEngine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    static inline float stepFraction = 0.05f;
    static inline float stepTime = 0.05f;
    static inline int32_t fadeDepth = 999999;
    static inline float faceAhead = 0.05f;
    static inline bool unscaledTime = false;
    static inline TavixEngine::Vector3 up = TavixEngine::Vector3(0.0f, 1.0f, 0.0f);
};

class Tweener : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(Tweener, TavixEngine::VortanBehaviour)

public:
    static constexpr const char* ScreenFadeObjectName = "Screen Fade";
    static constexpr int32_t kSolidTextureFormat = 5; // 32-bit ARGB
    static constexpr int32_t kPathSamplesPerPoint = 20;

    // The engine makes the component and then the constructor runs: nothing to make here.
    Tweener() {}
    // Stores the table; no creator uses it (components take their table from the pending list).
    explicit Tweener(Hashtable* table) : arguments(table) {}

    // --- Argument tables (TweenArguments.cpp) ---------------------------------------------------------
    // A table from alternating keys and values; logs an error and answers null for an odd count.
    // A key given twice raises ArgumentException; a null array NullReferenceException.
    static Hashtable* MakeArguments(System::ArrayOf<System::Object*>* items);
    // The copy with lower-cased keys. Ints and doubles of the caller's own table become floats in
    // place; a null table or a null value raises NullReferenceException, two keys equal in lower case
    // ArgumentException.
    static Hashtable* NormaliseArguments(Hashtable* args);
    // The first half of normalising: ints and doubles of the table become floats in place (a null table
    // or value raises NullReferenceException).
    static void NumbersToFloats(Hashtable* args);
    static System::String* NewTweenId();
    // The tail of every creator: completes the id and host keys, queues the table at the front of the
    // pending list and adds a Tweener to the host. A null or destroyed host raises
    // NullReferenceException before anything is queued.
    static void QueueAndAttach(TavixEngine::GameObject* host, Hashtable* args);
    // The tables of living tweens, newest first; made on first use.
    static System::Collections::Generic::List<Hashtable*>* PendingTables();

    // --- Reading (TweenReading.cpp) --------------------------------------------------------------------
    void Awake();
    void ReadArguments();
    // Binds the curve of easeCurve when it is 0..31; leaves easeFunction as it is otherwise.
    void SelectEaseFunction();

    // --- Screen fade (ScreenFade.cpp) -------------------------------------------------------------------
    static TavixEngine::GameObject* AddScreenFade(TavixEngine::Texture2D* texture, int32_t depth);
    static TavixEngine::GameObject* AddScreenFade(TavixEngine::Texture2D* texture);
    static TavixEngine::GameObject* AddScreenFade();
    static void SetScreenFadeDepth(int32_t depth);
    static void RemoveScreenFade();
    static void SwapScreenFadeTexture(TavixEngine::Texture2D* texture);
    // A readable texture of the screen's size in one colour; logs an error and answers null while the
    // screen reports no size.
    static TavixEngine::Texture2D* MakeSolidScreenTexture(TavixEngine::Color colour);

    // --- Paths (PathCurves.cpp) -------------------------------------------------------------------------
    static Vector3Array* PadPathControlPoints(Vector3Array* points);
    static TavixEngine::Vector3 SamplePathCurve(Vector3Array* padded, float t);
    static float MeasurePath(Vector3Array* points);
    static float MeasurePath(TransformArray* points);
    static TavixEngine::Vector3 PathPoint(Vector3Array* points, float t);
    static TavixEngine::Vector3 PathPoint(TransformArray* points, float t);
    static void PlaceOnPath(TavixEngine::GameObject* target, Vector3Array* points, float t);
    static void PlaceOnPath(TavixEngine::GameObject* target, TransformArray* points, float t);
    static void PlaceOnPath(TavixEngine::Transform* target, Vector3Array* points, float t);
    static void PlaceOnPath(TavixEngine::Transform* target, TransformArray* points, float t);
    // The world positions of the transforms, read now, in array order.
    static Vector3Array* PositionsOf(TransformArray* points);
    // A copy of a Vector3 array (exactly that type), else the positions of a Transform array; another
    // type raises InvalidCastException, null NullReferenceException.
    static Vector3Array* CopyWaypoints(System::Object* waypoints);

    // --- Drawing (PathDrawing.cpp) ----------------------------------------------------------------------
    static void DrawPolyline(Vector3Array* points, TavixEngine::Color colour, System::String* mode);
    static void DrawPathCurve(Vector3Array* points, TavixEngine::Color colour, System::String* mode);
#define TAVIX_TWEEN_DRAWING_ENTRY(name)                                                                        \
    static void name(Vector3Array* points);                                                                    \
    static void name(Vector3Array* points, TavixEngine::Color colour);                                         \
    static void name(TransformArray* points);                                                                  \
    static void name(TransformArray* points, TavixEngine::Color colour);
    TAVIX_TWEEN_DRAWING_ENTRY(ShowPolyline)
    TAVIX_TWEEN_DRAWING_ENTRY(ShowPolylineGizmo)
    TAVIX_TWEEN_DRAWING_ENTRY(ShowPolylineEditorHandles)
    TAVIX_TWEEN_DRAWING_ENTRY(ShowPathCurve)
    TAVIX_TWEEN_DRAWING_ENTRY(ShowPathCurveGizmo)
    TAVIX_TWEEN_DRAWING_ENTRY(ShowPathCurveEditorHandles)
#undef TAVIX_TWEEN_DRAWING_ENTRY

    // --- Creators (TweenCreators.cpp) ------------------------------------------------------------------
    // Table forms take (host, table), short forms the host, the values and a duration. The From
    // creators change the host at once; the tween then brings it back.
    static void TweenValue(TavixEngine::GameObject* host, Hashtable* args);
    static void TweenColourTo(TavixEngine::GameObject* host, Hashtable* args);
    static void TweenColourTo(TavixEngine::GameObject* host, TavixEngine::Color colour, float time);
    static void TweenColourFrom(TavixEngine::GameObject* host, Hashtable* args);
    static void TweenColourFrom(TavixEngine::GameObject* host, TavixEngine::Color colour, float time);
    static void TweenFadeTo(TavixEngine::GameObject* host, Hashtable* args);
    static void TweenFadeTo(TavixEngine::GameObject* host, float opacity, float time);
    static void TweenFadeFrom(TavixEngine::GameObject* host, Hashtable* args);
    static void TweenFadeFrom(TavixEngine::GameObject* host, float opacity, float time);
    static void ScreenFadeTo(Hashtable* args);
    static void ScreenFadeTo(float amount, float time);
    static void ScreenFadeFrom(Hashtable* args);
    static void ScreenFadeFrom(float amount, float time);
    static void TweenSoundTo(TavixEngine::GameObject* host, Hashtable* args);
    static void TweenSoundTo(TavixEngine::GameObject* host, float volume, float pitch, float time);
    static void TweenSoundFrom(TavixEngine::GameObject* host, Hashtable* args);
    static void TweenSoundFrom(TavixEngine::GameObject* host, float volume, float pitch, float time);
    static void TweenSoundShot(TavixEngine::GameObject* host, Hashtable* args);
    // The second value is the start delay, not a duration: the clip's length is the duration.
    static void TweenSoundShot(TavixEngine::GameObject* host, TavixEngine::AudioClip* clip, float delay);
    static void TweenFaceTo(TavixEngine::GameObject* host, Hashtable* args);
    static void TweenFaceTo(TavixEngine::GameObject* host, TavixEngine::Vector3 point, float time);
    static void TweenFaceFrom(TavixEngine::GameObject* host, Hashtable* args);
    static void TweenFaceFrom(TavixEngine::GameObject* host, TavixEngine::Vector3 point, float time);
#define TAVIX_TWEEN_VECTOR_CREATOR(name)                                                                       \
    static void name(TavixEngine::GameObject* host, Hashtable* args);                                          \
    static void name(TavixEngine::GameObject* host, TavixEngine::Vector3 value, float time);
    TAVIX_TWEEN_VECTOR_CREATOR(TweenPositionTo)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenPositionFrom)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenPositionAdd)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenPositionBy)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenScaleTo)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenScaleFrom)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenScaleAdd)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenScaleBy)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenRotationTo)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenRotationFrom)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenRotationAdd)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenRotationTurns)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenShakePosition)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenShakeScale)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenShakeRotation)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenImpulsePosition)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenImpulseRotation)
    TAVIX_TWEEN_VECTOR_CREATOR(TweenImpulseScale)
#undef TAVIX_TWEEN_VECTOR_CREATOR
    static void TweenZeroMove(TavixEngine::GameObject* host);

    // --- Setup (TweenSetup.cpp) ------------------------------------------------------------------------
    void PrepareEndpoints();
    // The end angle within 180 degrees of the start, eased by t along the shorter way.
    static float WrapAngleLerp(float start, float end, float t);

    // --- Steps (TweenSteps.cpp) ------------------------------------------------------------------------
    // A plain function pointer, half the size of a member pointer: the step's fields fit fewer lines.
    using StepOperation = void (*)(Tweener&);
    // The step operation that calls the member Step.
    template <void (Tweener::*Step)()>
    static constexpr StepOperation StepThrough = [](Tweener& tween) { (tween.*Step)(); };
    // Calls applyStep; unset, NullReferenceException as calling an unset delegate does.
    void ApplyStep()
    {
        if (applyStep == nullptr)
            VortanRaiseNullReference();
        applyStep(*this);
    }
    static float ImpulseCurve(float amplitude, float t);

    // --- Smoothing (TweenSmoothing.cpp) ----------------------------------------------------------------
    static float ApproachFloat(float current, float target, float speed);
    static TavixEngine::Vector2 ApproachVector2(TavixEngine::Vector2 current, TavixEngine::Vector2 target, float speed);
    static TavixEngine::Vector3 ApproachVector3(TavixEngine::Vector3 current, TavixEngine::Vector3 target, float speed);
    static TavixEngine::Rect ApproachRect(TavixEngine::Rect current, TavixEngine::Rect target, float speed);
    static void SmoothColourTowards(TavixEngine::GameObject* target, Hashtable* args);
    static void SmoothColourTowards(TavixEngine::GameObject* target, TavixEngine::Color colour, float time);
    static void SmoothOpacityTowards(TavixEngine::GameObject* target, Hashtable* args);
    static void SmoothOpacityTowards(TavixEngine::GameObject* target, float opacity, float time);
    static void SmoothSoundTowards(TavixEngine::GameObject* target, Hashtable* args);
    static void SmoothSoundTowards(TavixEngine::GameObject* target, float volume, float pitch, float time);
    static void SmoothRotationTowards(TavixEngine::GameObject* target, Hashtable* args);
    static void SmoothRotationTowards(TavixEngine::GameObject* target, TavixEngine::Vector3 angles, float time);
    static void SmoothScaleTowards(TavixEngine::GameObject* target, Hashtable* args);
    static void SmoothScaleTowards(TavixEngine::GameObject* target, TavixEngine::Vector3 scale, float time);
    static void SmoothPositionTowards(TavixEngine::GameObject* target, Hashtable* args);
    static void SmoothPositionTowards(TavixEngine::GameObject* target, TavixEngine::Vector3 position, float time);
    static void SmoothFacingTowards(TavixEngine::GameObject* target, Hashtable* args);
    static void SmoothFacingTowards(TavixEngine::GameObject* target, TavixEngine::Vector3 point, float time);

    // --- Life cycle (TweenLifeCycle.cpp) ----------------------------------------------------------------
    VortanCoroutine Start();
    void Update();
    void FixedUpdate();
    void LateUpdate();
    void OnEnable();
    void OnDisable() {}
    void OnDestroy();
    VortanCoroutine WaitOutStartDelay();
    VortanCoroutine RestartAfterDelay();
    void StartRun();
    void Step();
    void AdvanceProgress();
    void Finish();
    void Repeat();
    // False when the table names no such callback (or the tween is a child's copy): nothing was sent.
    bool SendCallback(const char* callbackKey);
    // The step's callback; skips the table's search while the table that named none is unchanged.
    void SendStepCallback();
    void ResolveConflicts();
    void Dispose();
    void ContinueDelay();

    // --- Control (TweenControl.cpp) ---------------------------------------------------------------------
    static void StopAll();
    static void StopAllOn(TavixEngine::GameObject* target);
    static void StopAllOn(TavixEngine::GameObject* target, bool withChildren);
    static void StopKind(System::String* kindText);
    static void StopKindOn(TavixEngine::GameObject* target, System::String* kindText);
    static void StopKindOn(TavixEngine::GameObject* target, System::String* kindText, bool withChildren);
    static void StopLabelled(System::String* labelText);
    static void StopLabelledOn(TavixEngine::GameObject* target, System::String* labelText);
    static void StopLabelledOn(TavixEngine::GameObject* target, System::String* labelText, bool withChildren);
    static void PauseAll();
    static void PauseAllOn(TavixEngine::GameObject* target);
    static void PauseAllOn(TavixEngine::GameObject* target, bool withChildren);
    static void PauseKind(System::String* kindText);
    static void PauseKindOn(TavixEngine::GameObject* target, System::String* kindText);
    static void PauseKindOn(TavixEngine::GameObject* target, System::String* kindText, bool withChildren);
    static void ResumeAll();
    static void ResumeAllOn(TavixEngine::GameObject* target);
    static void ResumeAllOn(TavixEngine::GameObject* target, bool withChildren);
    static void ResumeKind(System::String* kindText);
    static void ResumeKindOn(TavixEngine::GameObject* target, System::String* kindText);
    static void ResumeKindOn(TavixEngine::GameObject* target, System::String* kindText, bool withChildren);
    static int32_t CountAll();
    static int32_t CountKind(System::String* kindText);
    static int32_t CountOn(TavixEngine::GameObject* target);
    static int32_t CountKindOn(TavixEngine::GameObject* target, System::String* kindText);
    // The case-insensitive prefix match of kind and variant texts; a kind text longer than them does not
    // match. Null kind text: NullReferenceException.
    static bool MatchesKind(System::String* tweenKind, System::String* tweenVariant, System::String* kindText);

    // --- Fields ---------------------------------------------------------------------------------------------
    // What every frame's step reads comes first, inside the object's first 128 bytes; the values a step
    // only writes follow. At 240 bytes the tween takes a 256-byte collector slot, so those 128 bytes are
    // two whole cache lines; one field more and the slot grows to 272 bytes, 16-byte aligned only.
    Hashtable* arguments = nullptr;
    TavixEngine::Transform* ownTransform = nullptr;
    BoundCurve easeFunction;
    StepOperation applyStep = nullptr; // chosen by the setup from kind and variant
    System::ArrayOf<TavixEngine::Vector3>* vectors3 = nullptr;

private:
    // The table that named no step callback and every table's edit stamp when it was last known to be
    // silent; the table is compared, never read through (not a field the collector scans: the tween
    // holds it under `arguments` while it matters).
    Hashtable* m_SilentStepTable = nullptr;
    uint64_t m_SilentStepEdits = 0;

public:
    float duration = 0.0f;
    float elapsed = 0.0f;
    float progress = 0.0f;
    float lastRealTime = 0.0f;
    bool useLocal = false;
    bool unscaledTime = false;
    bool hasRigidBody = false;
    bool running = false;
    bool reversed = false;
    bool paused = false;
    bool repeating = false;
    bool delayInterrupted = false;
    TavixEngine::Vector3 beforeUpdate = TavixEngine::Vector3(0.0f, 0.0f, 0.0f);
    TavixEngine::Vector3 afterUpdate = TavixEngine::Vector3(0.0f, 0.0f, 0.0f);
    System::String* tweenId = nullptr;
    System::String* kind = nullptr;
    System::String* variant = nullptr;
    System::String* label = nullptr;
    float startDelay = 0.0f;
    EaseCurve easeCurve = EaseCurve::QuadraticIn;
    RepeatMode repeatMode = RepeatMode::None;
    CoordFrame coordFrame = CoordFrame::World;
    ColorProperty colourProperty = ColorProperty::Color;
    float delayStartTime = 0.0f;
    TavixEngine::AudioSource* soundSource = nullptr; // the sound kinds' source
    System::ArrayOf<TavixEngine::Vector2>* vectors2 = nullptr;
    System::ArrayOf<System::ArrayOf<TavixEngine::Color>*>* colours = nullptr; // [row][start, end, current]
    System::ArrayOf<float>* floats = nullptr;
    System::ArrayOf<TavixEngine::Rect>* rects = nullptr;
    PathSpline* pathSpline = nullptr;

    // --- Static state -----------------------------------------------------------------------------------------
    // Static data: the collector scans it, so the tables and the overlay stay reachable.
    static inline System::Collections::Generic::List<Hashtable*>* pendingTables = nullptr;
    static inline TavixEngine::GameObject* screenFadeObject = nullptr;
    // Kind text -> index of the setup dispatch; made on first use.
    static inline System::Collections::Generic::Dictionary<System::String*, int32_t>* kindIndices = nullptr;

private:
    // Setups (TweenSetup.cpp); each allocates its working array anew.
    void PrepareFloatValue();
    void PrepareVector2Value();
    void PrepareVector3Value();
    void PrepareColourValue();
    void PrepareRectValue();
    void PrepareColourTo();
    void PrepareMoveTo();
    void PrepareMoveRelative();
    void PrepareMoveAlongPath();
    void PrepareScaleTo();
    void PrepareScaleBy();
    void PrepareScaleAdd();
    void PrepareRotateTo();
    void PrepareRotateAdd();
    void PrepareRotateTurns();
    void PrepareShakePosition();
    void PrepareShakeScale();
    void PrepareShakeRotation();
    void PrepareImpulsePosition();
    void PrepareImpulseRotation();
    void PrepareImpulseScale();
    void PrepareFace();
    void PrepareSoundTo();
    void PrepareSoundShot();
    void ApplyRate(float distance);
    // The frame step of Update or FixedUpdate (by hasRigidBody).
    void FrameStep();

    // Steps (TweenSteps.cpp).
    void StepFloatValue();
    void StepVector2Value();
    void StepVector3Value();
    void StepColourValue();
    void StepRectValue();
    void StepColourTo();
    void StepMoveAlongPath();
    void StepMoveTo();
    void StepMoveRelative();
    void StepScale();
    void StepFace();
    void StepRotateTo();
    void StepRotateRelative();
    void StepShakePosition();
    void StepShakeScale();
    void StepShakeRotation();
    void StepImpulsePosition();
    void StepImpulseRotation();
    void StepImpulseScale();
    void StepSoundTo();
    void StepSoundShot() {}
    float Ease(float start, float end);
    TavixEngine::Vector3 EaseVector3(TavixEngine::Vector3 start, TavixEngine::Vector3 end);
    void WriteColours(int32_t column);
    void HandPositionToBody();
    void HandRotationToBody();
};
} // namespace Support
