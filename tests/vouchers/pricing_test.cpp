#include <gtest/gtest.h>

TEST(Placeholder13, Builds) {}
