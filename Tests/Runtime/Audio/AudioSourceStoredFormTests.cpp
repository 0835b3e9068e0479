/*
 * Writes an AudioSource to bytes and reads it back, once in the current form and then under older
 * version numbers. The older cases reuse bytes in today's layout and change only the version in
 * the type tree, so they exercise the conversion steps that depend on that number. The plain
 * stream form must restore the values and leave the converted flag unset; versions 2 and 3 must
 * set it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
// A source written by the stream writer and read back through the converting reader under its own
// type tree, its stored version replaced by version.
void ReadAsVersion(AudioSource& written, AudioSource& read, int version)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    WriteObjectToBuffer(written, bytes, 0);
    TypeTree tree(MemoryLabel::Test);
    GenerateTypeTree(written, tree, 0);
    // Only the root's version changes, before the reader is given the tree. The bytes still match
    // the other nodes, so the fields are found as written and only the version seen by the read
    // differs.
    tree.GetMutableNode(tree.Root()).m_Version = static_cast<int16_t>(version);
    MemoryCacheReader source(bytes);
    ConvertingBinaryReader reader;
    reader.Init(tree.Root(), 0, bytes.size(), 0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    reader.TransferRoot(read, "AudioSource");
    reader.GetCachedReader().End();
}

AudioSource* MadeSource()
{
    AudioSource* source = NewObject<AudioSource>();
    // Puts the source in its default state, so the curves already have keys before a test adds its
    // own.
    source->Reset();
    return source;
}
} // namespace

TEST(AudioSourceStoredForm, TheStreamFormsRestoreEveryField)
{
    AudioSource* written = MadeSource();
    written->SetVolume(0.25f);
    written->SetPitch(-1.5f);
    written->SetPriority(7);
    written->SetMinDistance(3.0f);
    written->SetMaxDistance(40.0f);
    written->SetRolloffMode(7);
    written->SetLoop(true);
    written->SetBypassReverbZones(true);
    written->SetPlayOnAwake(false);
    // Adds to the curve's default keys, which is why three keys are expected after reading.
    written->GetCustomRolloffCurve().AddKey(Keyframe(0.5f, 0.25f));
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    WriteObjectToBuffer(*written, bytes, 0);
    // Not reset, so the values checked below come from the bytes.
    AudioSource* read = NewObject<AudioSource>();
    ReadObjectFromBuffer(*read, bytes, 0);
    EXPECT_EQ(read->GetVolume(), 0.25f);
    EXPECT_EQ(read->GetPitch(), -1.5f);
    EXPECT_EQ(read->GetPriority(), 7);
    EXPECT_EQ(read->GetMinDistance(), 3.0f);
    EXPECT_EQ(read->GetMaxDistance(), 40.0f);
    EXPECT_EQ(read->GetRolloffMode(), 7) << "kept as stored, outside 0 to 2";
    EXPECT_TRUE(read->GetLoop());
    EXPECT_TRUE(read->GetBypassReverbZones());
    EXPECT_FALSE(read->GetPlayOnAwake());
    EXPECT_EQ(read->GetCustomRolloffCurve().GetKeyCount(), 3);
    EXPECT_FALSE(read->WasConvertedFromOlderData());
    DestroyAndFreeObject(read);
    DestroyAndFreeObject(written);
}

TEST(AudioSourceStoredForm, OlderVersionsAreConverted)
{
    AudioSource* written = MadeSource();
    written->SetMaxDistance(500.0f);
    AnimationCurve& rolloff = written->GetCustomRolloffCurve();
    // Drops the default keys, so that key 0 is at distance 0 and key 1 at 250 in the checks below.
    rolloff.RemoveKeys(0, rolloff.GetKeyCount());
    rolloff.AddKey(Keyframe(0.0f, 1.0f));
    rolloff.AddKey(Keyframe(250.0f, 0.5f));
    written->GetReverbZoneMixCurve().AddKey(Keyframe(100.0f, 0.5f));

    // Version 2 keyed the curves by distance: now by the fraction of MaxDistance (not the reverb mix).
    AudioSource* version2 = NewObject<AudioSource>();
    ReadAsVersion(*written, *version2, 2);
    EXPECT_TRUE(version2->WasConvertedFromOlderData());
    // 250 / 500 = 0.5. The reverb mix key below stays at 100, because that curve is left out of
    // the scaling.
    EXPECT_FLOAT_EQ(version2->GetCustomRolloffCurve().GetKey(1).time, 0.5f);
    EXPECT_FLOAT_EQ(version2->GetReverbZoneMixCurve().GetKey(1).time, 100.0f);

    // Version 3 reads as it is, flagged.
    AudioSource* version3 = NewObject<AudioSource>();
    ReadAsVersion(*written, *version3, 3);
    EXPECT_TRUE(version3->WasConvertedFromOlderData());
    EXPECT_FLOAT_EQ(version3->GetCustomRolloffCurve().GetKey(1).time, 250.0f);

    // Version 2 with a MaxDistance of 0 or an infinite one has no usable factor: the curves stay as
    // stored (the infinite one is held as the largest float, whose inverse is a denormal).
    written->SetMinDistance(0.0f);
    for (const float maxDistance : {0.0f, std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(maxDistance);
        written->SetMaxDistance(maxDistance);
        AudioSource* unscaled = NewObject<AudioSource>();
        ReadAsVersion(*written, *unscaled, 2);
        // The inverse of the largest float is about 2.9e-39, below the smallest normal float of
        // about 1.2e-38. Had it been applied, a key at time 1 would have become denormal; a key at
        // time 0 stays 0 and passes either way.
        for (const AnimationCurve* curve : {&unscaled->GetCustomRolloffCurve(), &unscaled->GetSpatialBlendCurve(), &unscaled->GetSpreadCurve()})
            for (int i = 0; i < curve->GetKeyCount(); ++i)
                EXPECT_NE(std::fpclassify(curve->GetKey(i).time), FP_SUBNORMAL) << i;
        // Needed besides the loop above: 250 times 2.9e-39 is about 7.3e-37, a normal float, so a
        // wrongly scaled key here would get past the denormal check.
        EXPECT_FLOAT_EQ(unscaled->GetCustomRolloffCurve().GetKey(1).time, 250.0f);
        DestroyAndFreeObject(unscaled);
    }

    // Version 1 had a volume rolloff instead: a custom curve from 0 to MaxDistance, doubling from 0.1.
    written->SetMaxDistance(500.0f);
    AudioSource* version1 = NewObject<AudioSource>();
    ReadAsVersion(*written, *version1, 1);
    EXPECT_EQ(version1->GetRolloffMode(), AudioSource::kRolloffCustom);
    const AnimationCurve& legacy = version1->GetCustomRolloffCurve();
    // One key at 0, thirteen at 0.1 times a power of two, and one at MaxDistance. Key 13 is at 0.1
    // * 4096 = 409.6; the next doubling, 819.2, would pass 500, so key 14 sits at 500 itself.
    ASSERT_EQ(legacy.GetKeyCount(), 15);
    EXPECT_FLOAT_EQ(legacy.GetKey(1).time, 0.1f);
    EXPECT_NEAR(legacy.GetKey(13).time, 409.6f, 1e-3f);
    EXPECT_FLOAT_EQ(legacy.GetKey(14).time, 500.0f);
    for (int i = 0; i < legacy.GetKeyCount(); ++i)
        EXPECT_TRUE(legacy.GetKey(i).value >= 0.0f && legacy.GetKey(i).value <= 1.0f) << i;

    // The sources made in the loop were freed there; these four are what remains.
    for (AudioSource* source : {written, version1, version2, version3})
        DestroyAndFreeObject(source);
}
