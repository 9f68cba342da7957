#include <gtest/gtest.h>

TEST(Placeholder12, Builds) {}
