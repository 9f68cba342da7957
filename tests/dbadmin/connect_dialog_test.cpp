#include <gtest/gtest.h>

TEST(Placeholder25, Builds) {}
