#include <gtest/gtest.h>

TEST(Placeholder14, Builds) {}
