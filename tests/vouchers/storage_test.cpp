#include <gtest/gtest.h>

TEST(Placeholder11, Builds) {}
