/*
 * Checks how SphericalHarmonicsL2 accumulates ambient and directional light, and how sets are
 * added and scaled. The 27 floats are three runs of nine, for red, green and blue, so a channel's
 * constant term is at 0, 9 or 18. Light is added to what is already there, so each set is cleared
 * with SetZero first.
 */
#include <gtest/gtest.h>

#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"

TEST(SphericalHarmonicsL2, AmbientAndWeightedSums)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    sh.AddAmbient(ColorRGBAf(0.5f, 0.25f, 2.0f, 7.0f));
    EXPECT_EQ(sh.sh[0], 0.5f);
    EXPECT_EQ(sh.sh[9], 0.25f);
    EXPECT_EQ(sh.sh[18], 2.0f);
    // Ambient light touches only the constant terms; the alpha of 7 must not show up anywhere.
    for (int i = 0; i < 27; ++i)
    {
        if (i % 9 != 0)
        {
            EXPECT_EQ(sh.sh[i], 0.0f);
        }
    }

    SphericalHarmonicsL2 sum = sh;
    sum += sh;
    EXPECT_EQ(sum.sh[18], 4.0f);
    // Red was doubled to 1, and 1 - 0.5 * 0.5 = 0.75.
    sum.AddWeighted(sh, -0.5f);
    EXPECT_EQ(sum.sh[0], 0.75f);
    EXPECT_EQ(sum.sh[9], 0.375f);
}

TEST(SphericalHarmonicsL2, DirectionalLightCoefficients)
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    // Straight up: only the basis functions of z are non-zero.
    sh.AddDirectionalLight(Vector3f(0, 0, 1), ColorRGBAf(1.0f, 0.5f, 0.0f, 1.0f));
    const float intensity = 2.956793f;
    EXPECT_FLOAT_EQ(sh.GetCoefficient(0, 0), 0.2820948f * 0.28209478f * intensity);
    EXPECT_FLOAT_EQ(sh.GetCoefficient(0, 2), 0.48860252f * 0.32573497f * intensity);
    EXPECT_FLOAT_EQ(sh.GetCoefficient(0, 6), 0.9461747f * (1.0f - 0.33333334f) * 0.07884789f * intensity);
    EXPECT_FLOAT_EQ(sh.GetCoefficient(1, 2), 0.5f * sh.GetCoefficient(0, 2));
    // EXPECT_EQ compares values, so a -0 from a negated zero component passes too.
    for (int i : {1, 3, 4, 5, 7, 8})
        EXPECT_EQ(sh.GetCoefficient(0, i), 0.0f) << i;
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(sh.GetCoefficient(2, i), 0.0f) << i;

    // Along x: coefficient 3 is −x times a negative factor, 8 is x² times its factor.
    SphericalHarmonicsL2 sideways;
    sideways.SetZero();
    sideways.AddDirectionalLight(Vector3f(1, 0, 0), ColorRGBAf(1, 1, 1, 1));
    EXPECT_FLOAT_EQ(sideways.GetCoefficient(0, 3), 0.48860252f * 0.32573497f * intensity);
    EXPECT_FLOAT_EQ(sideways.GetCoefficient(0, 8), 0.54627424f * 0.13656855f * intensity);
    // Coefficient 6 depends on z² - 1/3, so it is negative, not zero, when z is 0.
    EXPECT_FLOAT_EQ(sideways.GetCoefficient(0, 6), 0.9461747f * -0.33333334f * 0.07884789f * intensity);
}
