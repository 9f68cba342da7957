/*
 * Holds one empty test that passes whenever the file compiles.
 */
#include <gtest/gtest.h>

TEST(Placeholder23, Builds) {}
