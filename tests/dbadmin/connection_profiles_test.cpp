#include <gtest/gtest.h>

TEST(Placeholder24, Builds) {}
