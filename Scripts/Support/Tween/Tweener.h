#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanCollections.h"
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
    static inline ColourProperty colourProperty = ColourProperty::Color;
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

    // --- Fields ---------------------------------------------------------------------------------------------
    Hashtable* arguments = nullptr;
    System::String* tweenId = nullptr;
    System::String* kind = nullptr;
    System::String* variant = nullptr;
    System::String* label = nullptr;
    float duration = 0.0f;
    float startDelay = 0.0f;
    EaseCurve easeCurve = EaseCurve::QuadraticIn;
    RepeatMode repeatMode = RepeatMode::None;
    CoordFrame coordFrame = CoordFrame::World;
    ColourProperty colourProperty = ColourProperty::Color;
    bool useLocal = false;
    bool unscaledTime = false;
    bool hasRigidBody = false;
    bool running = false;
    bool paused = false;
    bool repeating = false;
    bool reversed = false;
    bool delayInterrupted = false;
    float elapsed = 0.0f;
    float progress = 0.0f;
    float delayStartTime = 0.0f;
    float lastRealTime = 0.0f;
    TavixEngine::Transform* ownTransform = nullptr;
    BoundCurve easeFunction;
    void (*applyStep)(Tweener* self) = nullptr; // chosen by the setup from kind and variant
    TavixEngine::Behaviour* soundSource = nullptr; // the sound setups' AudioSource
    System::ArrayOf<TavixEngine::Vector3>* vectors3 = nullptr;
    System::ArrayOf<TavixEngine::Vector2>* vectors2 = nullptr;
    System::ArrayOf<System::ArrayOf<TavixEngine::Color>*>* colours = nullptr; // [component][start, end, current]
    System::ArrayOf<float>* floats = nullptr;
    System::ArrayOf<TavixEngine::Rect>* rects = nullptr;
    PathSpline* pathSpline = nullptr;
    TavixEngine::Vector3 beforeUpdate = TavixEngine::Vector3(0.0f, 0.0f, 0.0f);
    TavixEngine::Vector3 afterUpdate = TavixEngine::Vector3(0.0f, 0.0f, 0.0f);

    // --- Static state -----------------------------------------------------------------------------------------
    // Static data: the collector scans it, so the tables and the overlay stay reachable.
    static inline System::Collections::Generic::List<Hashtable*>* pendingTables = nullptr;
    static inline TavixEngine::GameObject* screenFadeObject = nullptr;
};
} // namespace Support
