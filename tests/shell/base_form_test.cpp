#include <gtest/gtest.h>

TEST(Placeholder5, Builds) {}
