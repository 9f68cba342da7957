#include <gtest/gtest.h>

TEST(Placeholder22, Builds) {}
