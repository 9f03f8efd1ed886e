/*
 * Checks matrices and colour transforms by applying them to known values. A matrix must map each
 * point as listed and its inverse must bring it back. In both types the right-hand factor of a
 * product is applied first.
 */
#include <gtest/gtest.h>

#include "engine/base/geom.h"

using namespace sonavel;

TEST(Matrix, ComposesAndInverts) {
    struct TCase { TMatrix M; TPoint In; TPoint Out; };
    const TCase cases[] = {
        {TMatrix{}, {3, 4}, {3, 4}},
        {TMatrix::Translate(20, -40), {1, 1}, {21, -39}},
        {TMatrix::Scale(2, 3), {5, 5}, {10, 15}},
        {TMatrix{0, 1, -1, 0, 0, 0}, {1, 0}, {0, 1}}, // quarter turn
    };
    for (const auto& c : cases) {
        TPoint p = c.M.Apply(c.In);
        EXPECT_DOUBLE_EQ(p.X, c.Out.X);
        EXPECT_DOUBLE_EQ(p.Y, c.Out.Y);
        TPoint back = c.M.Inverted().Apply(p);
        EXPECT_NEAR(back.X, c.In.X, 1e-9);
        EXPECT_NEAR(back.Y, c.In.Y, 1e-9);
    }
    // Scaling comes first, so 1 * 2 + 10 = 12; the other order would give (1 + 10) * 2 = 22.
    TMatrix both = TMatrix::Translate(10, 0) * TMatrix::Scale(2, 2);
    EXPECT_DOUBLE_EQ(both.Apply(TPoint{1, 1}).X, 12);
}

TEST(ColorTransform, ClampsAndComposes) {
    TColorTransform half{0.5, 0.5, 0.5, 1, 0, 0, 0, 0};
    TColorTransform plus{1, 1, 1, 1, 200, 0, 0, 0};
    TRgba c = (plus * half).Apply({255, 100, 0, 255});
    EXPECT_EQ(c.R, 255); // 127.5 + 200 clamps
    EXPECT_EQ(c.G, 50);
    EXPECT_EQ(c.B, 0);
    EXPECT_TRUE(TColorTransform{}.IsIdentity());
}
