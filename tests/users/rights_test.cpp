#include <gtest/gtest.h>

TEST(Placeholder21, Builds) {}
