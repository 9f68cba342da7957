#include <gtest/gtest.h>

TEST(Placeholder15, Builds) {}
