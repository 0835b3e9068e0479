/*
 * Fills one table with the class descriptors of the support image's scripts and enums, so that a
 * single function refers to the code behind them. Nothing is registered, looked up or handed back
 * here: the classes register themselves in their own sources, and the table matters only at link
 * time. A linker may leave out an object file of a static library that nothing refers to, and the
 * self-registration inside it would then never run. Script classes are named directly, while enums
 * go through VortanEnumTraits, because an enum cannot have a StaticClass member of its own.
 */
#include "Scripts/Support/SupportScripts.h"

#include "Scripts/Support/Animation/AnimationControllers.h"
#include "Scripts/Support/Audio/AudioSourceControls.h"
#include "Scripts/Support/Camera/PinchZoomCamera.h"
#include "Scripts/Support/Capture/ScreenGrab.h"
#include "Scripts/Support/Audio/LayeredMusicPlayer.h"
#include "Scripts/Support/Audio/RandomPick.h"
#include "Scripts/Support/ImageEffects/BatchMeshes.h"
#include "Scripts/Support/ImageEffects/BloomEffects.h"
#include "Scripts/Support/ImageEffects/BlurEffects.h"
#include "Scripts/Support/ImageEffects/ColourEffects.h"
#include "Scripts/Support/ImageEffects/DisplacementEffects.h"
#include "Scripts/Support/ImageEffects/AntialiasingEffect.h"
#include "Scripts/Support/ImageEffects/ContrastEffects.h"
#include "Scripts/Support/ImageEffects/EdgeEffects.h"
#include "Scripts/Support/ImageEffects/LookupColourCorrection.h"
#include "Scripts/Support/ImageEffects/EffectDrawUtility.h"
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"
#include "Scripts/Support/ImageEffects/SimpleEffectBase.h"
#include "Scripts/Support/ImageEffects/ToneMapperEffect.h"
#include "Scripts/Support/ImageEffects/VignetteAberrationEffect.h"
#include "Scripts/Support/ImageEffects/LightShaftsEffect.h"
#include "Scripts/Support/ImageEffects/AmbientOcclusionEffects.h"
#include "Scripts/Support/ImageEffects/DistanceHeightFogEffect.h"
#include "Scripts/Support/ImageEffects/NoiseEffects.h"
#include "Scripts/Support/ImageEffects/TiltFocusEffect.h"
#include "Scripts/Support/ImageEffects/FocusBlurEffect.h"
#include "Scripts/Support/ImageEffects/BokehDepthOfFieldEffect.h"
#include "Scripts/Support/ImageEffects/CameraMotionBlurEffect.h"
#include "Scripts/Support/Explosion/ExplodedMeshAnimator.h"
#include "Scripts/Support/Explosion/MeshExploder.h"
#include "Scripts/Support/Fading/MaterialFader.h"
#include "Scripts/Support/Motion/InfoLinkPanel.h"
#include "Scripts/Support/Motion/TweenOnStart.h"
#include "Scripts/Support/Meshes/BranchingTree.h"
#include "Scripts/Support/Meshes/HypercubeMesh.h"
#include "Scripts/Support/Noise/FractalNoise.h"
#include "Scripts/Support/Noise/NoiseMotion.h"
#include "Scripts/Support/Noise/PerlinLattice.h"
#include "Scripts/Support/Prefs/PrefsExtensions.h"
#include "Scripts/Support/Tween/EaseCurves.h"
#include "Scripts/Support/Tween/PathSpline.h"
#include "Scripts/Support/Tween/TweenEnums.h"
#include "Scripts/Support/Tween/Tweener.h"

// The array is a function-local static, so it is filled at most once, even when several threads
// make the first call together, and repeated calls are harmless. The volatile qualifier belongs to
// the stored pointers, not to the classes they point to. The array's length is deduced from its
// rows: a new class or enum needs its header included above and a row here, but no count to
// update. The rows' order carries no meaning, since nothing reads the array back. The closing cast
// to void only marks the array as used, which quiets the compiler's warning.
void Support::LinkSupportScripts()
{
    // One reference per class of the image; the stores are volatile so the optimiser keeps them.
    static const VortanClass* volatile s_Classes[] = {
        Tweener::StaticClass(),
        PathSpline::StaticClass(),
        VortanEnumTraits<EaseCurve>::StaticClass(),
        VortanEnumTraits<RepeatMode>::StaticClass(),
        VortanEnumTraits<CoordFrame>::StaticClass(),
        VortanEnumTraits<ColourProperty>::StaticClass(),
        ScreenEffectBase::StaticClass(),
        SimpleEffectBase::StaticClass(),
        RampColorCorrection::StaticClass(),
        QuadBatchMeshes::StaticClass(),
        TriangleBatchMeshes::StaticClass(),
        EffectDrawUtility::StaticClass(),
        GrayRampEffect::StaticClass(),
        SepiaFilterEffect::StaticClass(),
        AccumulationBlurEffect::StaticClass(),
        TextureOverlayEffect::StaticClass(),
        TapBlurEffect::StaticClass(),
        FastBlurEffect::StaticClass(),
        EffectBlitUtility::StaticClass(),
        LensBulgeEffect::StaticClass(),
        SwirlEffect::StaticClass(),
        WhirlEffect::StaticClass(),
        BloomEffect::StaticClass(),
        BloomFlaresEffect::StaticClass(),
        FastBloomEffect::StaticClass(),
        ToneMapperEffect::StaticClass(),
        VignetteAberrationEffect::StaticClass(),
        LightShaftsEffect::StaticClass(),
        DepthOcclusionEffect::StaticClass(),
        ObscuranceEffect::StaticClass(),
        DistanceHeightFogEffect::StaticClass(),
        FilmGrainEffect::StaticClass(),
        GrainScratchEffect::StaticClass(),
        AntialiasingEffect::StaticClass(),
        UnsharpContrastEffect::StaticClass(),
        ContrastStretchEffect::StaticClass(),
        CurvesColorCorrection::StaticClass(),
        LutColorCorrection::StaticClass(),
        EdgeOutlineEffect::StaticClass(),
        CreaseShadingEffect::StaticClass(),
        TiltFocusEffect::StaticClass(),
        CameraMotionBlurEffect::StaticClass(),
        BokehDepthOfFieldEffect::StaticClass(),
        FocusBlurEffect::StaticClass(),
        PerlinLattice::StaticClass(),
        FractalNoise::StaticClass(),
        NoiseMotion::StaticClass(),
        MoveByTweenOnStart::StaticClass(),
        QuarterTurnTweenOnStart::StaticClass(),
        InfoLinkPanel::StaticClass(),
        MaterialFader::StaticClass(),
        DestroyOnFadeEnd::StaticClass(),
        TimedSelfDestroy::StaticClass(),
        VortanEnumTraits<ExplosionMode>::StaticClass(),
        MeshExplosionPreparation::StaticClass(),
        MeshExploder::StaticClass(),
        ExplodedMeshAnimator::StaticClass(),
        RandomPick::StaticClass(),
        LayeredMusicPlayer::StaticClass(),
        LayeredMusicRestarter::StaticClass(),
        AudioGroup::StaticClass(),
        ToggleAudioPlayer::StaticClass(),
        PlaybackToggleIndicator::StaticClass(),
        AudioScrubSlider::StaticClass(),
        AudioUnmuter::StaticClass(),
        InertComponent::StaticClass(),
        ScreenGrab::StaticClass(),
        ScreenshotKey::StaticClass(),
        SnapshotViewer::StaticClass(),
        PinchZoomCamera::StaticClass(),
        AnimationDirectionPlayer::StaticClass(),
        SliderLightAndAnimation::StaticClass(),
        VortanEnumTraits<StoredKind>::StaticClass(),
        PrefsExtensions::StaticClass(),
        IntEmitterAdaptor::StaticClass(),
        FloatEmitterAdaptor::StaticClass(),
        Vector2EmitterAdaptor::StaticClass(),
        Vector3EmitterAdaptor::StaticClass(),
        QuaternionEmitterAdaptor::StaticClass(),
        ColourEmitterAdaptor::StaticClass(),
        IntAppenderAdaptor::StaticClass(),
        FloatAppenderAdaptor::StaticClass(),
        Vector2AppenderAdaptor::StaticClass(),
        Vector3AppenderAdaptor::StaticClass(),
        QuaternionAppenderAdaptor::StaticClass(),
        ColourAppenderAdaptor::StaticClass(),
        HypercubeMesh::StaticClass(),
        BranchSettings::StaticClass(),
        BranchingTree::StaticClass(),
    };
    (void)s_Classes;
}
