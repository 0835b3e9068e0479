#pragma once

#include <array>
#include <cstddef>

#include "Platform/ScriptRuntime/ManagedObjects.h"

// Every text of the tween argument tables, written once: keys, kind and variant texts, the argument
// suffix of callback keys and the two path-drawing modes. All lower-case (tables are normalised to
// lower-case keys). Some constants share one text by design: a colour tween names its kind, its
// colour key and its value-tween variant alike, and so on (see the aliases below the list). The game
// and the other support scripts use these constants, never copies of the texts.
namespace Support
{
#define TAVIX_TWEEN_TEXTS(X)                                                                                   \
    X(KeyHost, "host")                                                                                         \
    X(KeyTweenId, "tweenid")                                                                                   \
    X(KeyKind, "kind")                                                                                         \
    X(KeyVariant, "variant")                                                                                   \
    X(KeyLabel, "label")                                                                                       \
    X(KeyDuration, "duration")                                                                                 \
    X(KeyStartDelay, "delay")                                                                                  \
    X(KeyRate, "rate")                                                                                         \
    X(KeyEaseCurve, "easing")                                                                                  \
    X(KeyRepeatMode, "repeat")                                                                                 \
    X(KeyCoordFrame, "frame")                                                                                  \
    X(KeyUseLocal, "local")                                                                                    \
    X(KeyUnscaledTime, "unscaledtime")                                                                         \
    X(KeyColourProperty, "colourproperty")                                                                     \
    X(KeyRecurseChildren, "children")                                                                          \
    X(KeyChildCopy, "childcopy")                                                                               \
    X(KeyPosition, "position")                                                                                 \
    X(KeyRotation, "rotation")                                                                                 \
    X(KeyScale, "scale")                                                                                       \
    X(KeyX, "x")                                                                                               \
    X(KeyY, "y")                                                                                               \
    X(KeyZ, "z")                                                                                               \
    X(KeyAmount, "amount")                                                                                     \
    X(KeyOpacity, "opacity")                                                                                   \
    X(KeyColour, "colour")                                                                                     \
    X(KeyRedPart, "red")                                                                                       \
    X(KeyGreenPart, "green")                                                                                   \
    X(KeyBluePart, "blue")                                                                                     \
    X(KeyAlphaPart, "alpha")                                                                                   \
    X(KeyVolume, "volume")                                                                                     \
    X(KeyPitch, "pitch")                                                                                       \
    X(KeySoundSource, "soundsource")                                                                           \
    X(KeySoundClip, "soundclip")                                                                               \
    X(KeyFaceTarget, "facetarget")                                                                             \
    X(KeyUpVector, "up")                                                                                       \
    X(KeySingleAxis, "axis")                                                                                   \
    X(KeyFaceSmoothTime, "facesmoothing")                                                                      \
    X(KeyWaypoints, "waypoints")                                                                               \
    X(KeyApproachPath, "approachpath")                                                                         \
    X(KeyFacePath, "facepath")                                                                                 \
    X(KeyFaceAhead, "faceahead")                                                                               \
    X(KeyStartValue, "from")                                                                                   \
    X(KeyEndValue, "to")                                                                                       \
    X(KeyOnBegin, "onbegin")                                                                                   \
    X(KeyOnStep, "onstep")                                                                                     \
    X(KeyOnFinish, "onfinish")                                                                                 \
    X(ArgumentSuffix, "argument")                                                                              \
    X(KindValue, "value")                                                                                      \
    X(KindSound, "sound")                                                                                      \
    X(KindSoundShot, "soundshot")                                                                              \
    X(KindFace, "face")                                                                                        \
    X(KindMove, "move")                                                                                        \
    X(KindRotate, "rotate")                                                                                    \
    X(KindShake, "shake")                                                                                      \
    X(KindImpulse, "impulse")                                                                                  \
    X(VariantAdd, "add")                                                                                       \
    X(VariantBy, "by")                                                                                         \
    X(VariantFloat, "float")                                                                                   \
    X(VariantVector2, "vector2")                                                                               \
    X(VariantVector3, "vector3")                                                                               \
    X(VariantRect, "rect")                                                                                     \
    X(DrawModeGizmo, "gizmo")                                                                                  \
    X(DrawModeHandle, "handle")

#define TAVIX_TWEEN_TEXT_CONSTANT(name, text) inline constexpr char name[] = text;
TAVIX_TWEEN_TEXTS(TAVIX_TWEEN_TEXT_CONSTANT)
#undef TAVIX_TWEEN_TEXT_CONSTANT

// The shared texts.
inline constexpr const char* KindColour = KeyColour;
inline constexpr const char* VariantColour = KeyColour;
inline constexpr const char* KindScale = KeyScale;
inline constexpr const char* VariantScale = KeyScale;
inline constexpr const char* VariantPosition = KeyPosition;
inline constexpr const char* VariantRotation = KeyRotation;
inline constexpr const char* VariantTo = KeyEndValue;

// The sound kinds' errors: the creators, setups and smoothing all log the first.
inline constexpr char kNoSoundSource[] = "Sound tween: the object has no audio source and the table names none.";
inline constexpr char kNoSoundClip[] = "One-shot sound tween: the table names no clip, so there is nothing to play.";

// Two texts joined at compile time (a derived key is never typed out).
template <const char* First, const char* Second>
struct JoinedText
{
    static constexpr std::size_t Length(const char* text)
    {
        std::size_t length = 0;
        while (text[length] != '\0')
            ++length;
        return length;
    }
    static constexpr std::array<char, Length(First) + Length(Second) + 1> Make()
    {
        std::array<char, Length(First) + Length(Second) + 1> joined{};
        std::size_t at = 0;
        for (std::size_t i = 0; First[i] != '\0'; ++i)
            joined[at++] = First[i];
        for (std::size_t i = 0; Second[i] != '\0'; ++i)
            joined[at++] = Second[i];
        return joined;
    }
    static constexpr std::array<char, Length(First) + Length(Second) + 1> value = Make();
};

// The on-step message's argument: the on-step key followed by the argument suffix.
inline constexpr const char* KeyOnStepArgument = JoinedText<KeyOnStep, ArgumentSuffix>::value.data();

// Every text of the list, in list order, for the checks that keep the list in shape.
inline constexpr const char* kTweenTexts[] = {
#define TAVIX_TWEEN_TEXT_ENTRY(name, text) name,
    TAVIX_TWEEN_TEXTS(TAVIX_TWEEN_TEXT_ENTRY)
#undef TAVIX_TWEEN_TEXT_ENTRY
};

// A callback key's derived keys, formed at run time: the receiving game object's key (callback key +
// the text of KeyHost) and the message argument's key (callback key + ArgumentSuffix).
System::String* CallbackHostKey(System::String* callbackKey);
System::String* CallbackArgumentKey(System::String* callbackKey);

// The managed string of a text of the list, made once and kept (every table lookup would otherwise
// make one); a text not in the list gets a new string.
System::String* TweenKey(const char* text);

// A managed string of one of the texts above (a new string on every call).
inline System::String* TweenText(const char* text)
{
    return System::String::New(text);
}
} // namespace Support
