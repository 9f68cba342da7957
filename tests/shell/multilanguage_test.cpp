#include <gtest/gtest.h>

TEST(Placeholder4, Builds) {}
