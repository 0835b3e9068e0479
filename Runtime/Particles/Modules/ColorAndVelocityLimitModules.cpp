// The records of the colour modules (over lifetime, by speed), the velocity limit, the inherited
// velocity and the external forces: defaults, stored forms, value checks.
#include <algorithm>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

namespace
{
// InheritVelocityModule::ValidateProperties uses this bound with both signs, so a valid curve
// scalar lies in [-100000, 100000].
constexpr float kMaxInheritMultiplier = 100000.0f;
} // namespace

void ColorModule::ResetToDefaults()
{
    enabled = false;
    gradient.minMaxState = kMinMaxGradientGradient;
}

void ColorBySpeedModule::ResetToDefaults()
{
    enabled = false;
    gradient.minMaxState = kMinMaxGradientGradient;
    range = Vector2f(0.0f, 1.0f);
}

void ColorBySpeedModule::ValidateProperties()
{
    // Only the lower end moves: a range of (5, 1) becomes (1 - kMinSpeedRangeWidth, 1), while one
    // that is already wide enough stays as it is.
    range.x = std::min(range.x, range.y - kMinSpeedRangeWidth);
}

void ClampVelocityModule::ResetToDefaults()
{
    enabled = false;
    separateAxis = false;
    inWorldSpace = false;
    dampen = 1.0f;
}

void ClampVelocityModule::ValidateProperties()
{
    dampen = std::clamp(dampen, 0.0f, 1.0f);
    // All four limits are checked whatever separateAxis says, so toggling that flag later cannot
    // bring an unchecked limit into use.
    for (MinMaxCurve* curve : {&x, &y, &z, &magnitude})
    {
        // A NaN limit would make every clamped velocity NaN: it counts as 0 too.
        if (!(curve->scalar >= 0.0f))
            curve->scalar = 0.0f;
        // Runs after the scalar has its final value, because the assignment above writes the field
        // directly and leaves the cache as it was.
        curve->UpdatePolynomialCache();
    }
}

void InheritVelocityModule::ResetToDefaults()
{
    enabled = false;
    m_Mode = kModeInitial;
    m_Curve.scalar = 0.0f;
    m_Curve.UpdatePolynomialCache();
}

void InheritVelocityModule::ValidateProperties()
{
    ClampCurveScalar(m_Curve, -kMaxInheritMultiplier, kMaxInheritMultiplier);
}

// Turns the module on with one fixed multiplier and leaves m_Mode alone. The value is stored as
// given: the bound of 100000 is applied in ValidateProperties, not here.
void InheritVelocityModule::EnableConstant(float value)
{
    enabled = true;
    // The state and the scalar are both set before the cache update, so the cache is built from
    // the constant curve and not from the previous one.
    m_Curve.minMaxState = kMinMaxCurveConstant;
    m_Curve.scalar = value;
    m_Curve.UpdatePolynomialCache();
}

void ExternalForcesModule::ResetToDefaults()
{
    enabled = false;
    multiplier = 1.0f;
}

template <class TransferFunction>
void ColorModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(gradient, "gradient");
}

template <class TransferFunction>
void ColorBySpeedModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(gradient, "gradient");
    TransferVector2Value(transfer, range, "range");
}

template <class TransferFunction>
void ClampVelocityModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(magnitude, "magnitude");
    transfer.Transfer(separateAxis, "separateAxis");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    // The two flags above are smaller than the float that follows, so the stream is padded here
    // before dampen. Moving a field across this call changes the stored layout.
    TransferAlign(transfer);
    transfer.Transfer(dampen, "dampen");
}

template <class TransferFunction>
void InheritVelocityModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Curve, "m_Curve");
}

template <class TransferFunction>
void ExternalForcesModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(multiplier, "multiplier");
}

// The Transfer templates are defined in this source file, so other translation units can link only
// to the instantiations made here.
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(ColorModule)
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(ColorBySpeedModule)
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(ClampVelocityModule)
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(InheritVelocityModule)
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(ExternalForcesModule)
