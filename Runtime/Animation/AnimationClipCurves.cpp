/*
 * Defines how the curve, keyframe, binding and event records of a clip move through a transfer
 * back-end. One templated Transfer per record names its fields in a fixed sequence, so the same
 * code serves readers and writers. Curves go through a stored-form wrapper, strings through a
 * helper that aligns after them, and instance ids through TransferStoredReference. The macros at
 * the end instantiate each record for the binary back-ends and the JSON pair.
 */
#include "Runtime/Animation/AnimationClipCurves.h"

#include "Runtime/Animation/AnimationListTransfer.h"
#include "Runtime/Serialization/AnimationCurveStoredForm.h"
#include "Runtime/Serialization/EngineValueStoredForms.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

namespace
{
const char* const kScriptReferenceType = "PPtr<VortanScript>";
const char* const kObjectReferenceType = "PPtr<Object>";

// The align step follows the text because its length varies; dropping it would shift the fields
// after it in an aligned binary stream.
template <class TransferFunction>
void TransferAlignedString(TransferFunction& transfer, core::string& text, const char* name)
{
    transfer.Transfer(text, name);
    TransferAlign(transfer);
}
} // namespace

template <class TransferFunction>
void Vector3Curve::Transfer(TransferFunction& transfer)
{
    // The transfer sees the stored form wrapped around the curve, not the curve member itself.
    StoredAnimationCurveT<Vector3f> stored{curve};
    transfer.Transfer(stored, "curve");
    TransferAlignedString(transfer, path, "path");
}

template <class TransferFunction>
void FloatCurve::Transfer(TransferFunction& transfer)
{
    StoredAnimationCurve stored{curve};
    transfer.Transfer(stored, "curve");
    TransferAlignedString(transfer, attribute, "attribute");
    TransferAlignedString(transfer, path, "path");
    transfer.Transfer(classID, "classID");
    TransferStoredReference(transfer, script, "script", kScriptReferenceType);
}

template <class TransferFunction>
void PPtrKeyframe::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    TransferStoredReference(transfer, value, "value", kObjectReferenceType);
}

template <class TransferFunction>
void PPtrCurve::Transfer(TransferFunction& transfer)
{
    // The list is given the stored key size, 4 bytes of time plus 12 of reference, which differs
    // from the size of a key in memory.
    TransferAnimationList(transfer, curve, "curve", PPtrKeyframe::kStoredBytes, kNoTransferMetaFlags);
    TransferAlignedString(transfer, attribute, "attribute");
    TransferAlignedString(transfer, path, "path");
    transfer.Transfer(classID, "classID");
    TransferStoredReference(transfer, script, "script", kScriptReferenceType);
}

template <class TransferFunction>
void GenericBinding::Transfer(TransferFunction& transfer)
{
    // Path and attribute take the plain Transfer here, without the string helper, so no alignment
    // is requested between them.
    transfer.Transfer(path, "path");
    transfer.Transfer(attribute, "attribute");
    TransferStoredReference(transfer, script, "script", kObjectReferenceType);
    transfer.Transfer(classID, "classID");
    transfer.Transfer(customType, "customType");
    transfer.Transfer(isPPtrCurve, "isPPtrCurve");
}

template <class TransferFunction>
void AnimationEvent::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(time, "time");
    TransferAlignedString(transfer, functionName, "functionName");
    TransferAlignedString(transfer, data, "data");
    TransferStoredReference(transfer, objectReferenceParameter, "objectReferenceParameter", kObjectReferenceType);
    transfer.Transfer(floatParameter, "floatParameter");
    transfer.Transfer(intParameter, "intParameter");
    transfer.Transfer(messageOptions, "messageOptions");
}

// The Transfer bodies live in this source file, so other files can link only against the
// instantiations listed here. A new record needs its own line below.
#define TAVIX_INSTANTIATE_CLIP_RECORD(Record, Backend) template void Record::Transfer(Backend& transfer);
#define TAVIX_INSTANTIATE_CLIP_RECORDS(Record)                         \
    TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_CLIP_RECORD, Record)     \
    template void Record::Transfer(JsonTransferReader& transfer);      \
    template void Record::Transfer(JsonTransferWriter& transfer);
TAVIX_INSTANTIATE_CLIP_RECORDS(Vector3Curve)
TAVIX_INSTANTIATE_CLIP_RECORDS(FloatCurve)
TAVIX_INSTANTIATE_CLIP_RECORDS(PPtrKeyframe)
TAVIX_INSTANTIATE_CLIP_RECORDS(PPtrCurve)
TAVIX_INSTANTIATE_CLIP_RECORDS(GenericBinding)
TAVIX_INSTANTIATE_CLIP_RECORDS(AnimationEvent)
