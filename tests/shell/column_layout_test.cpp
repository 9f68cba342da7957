#include <gtest/gtest.h>

TEST(Placeholder6, Builds) {}
