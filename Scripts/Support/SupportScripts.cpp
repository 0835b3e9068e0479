#include "Scripts/Support/SupportScripts.h"

#include "Scripts/Support/Fading/MaterialFader.h"
#include "Scripts/Support/Motion/InfoLinkPanel.h"
#include "Scripts/Support/Motion/TweenOnStart.h"
#include "Scripts/Support/Noise/FractalNoise.h"
#include "Scripts/Support/Noise/NoiseMotion.h"
#include "Scripts/Support/Noise/PerlinLattice.h"
#include "Scripts/Support/Tween/EaseCurves.h"
#include "Scripts/Support/Tween/PathSpline.h"
#include "Scripts/Support/Tween/TweenEnums.h"
#include "Scripts/Support/Tween/Tweener.h"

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
        PerlinLattice::StaticClass(),
        FractalNoise::StaticClass(),
        NoiseMotion::StaticClass(),
        MoveByTweenOnStart::StaticClass(),
        QuarterTurnTweenOnStart::StaticClass(),
        InfoLinkPanel::StaticClass(),
        MaterialFader::StaticClass(),
        DestroyOnFadeEnd::StaticClass(),
        TimedSelfDestroy::StaticClass(),
    };
    (void)s_Classes;
}
