#include <gtest/gtest.h>

TEST(PlaceholderSmallDialogs, Builds) {}
