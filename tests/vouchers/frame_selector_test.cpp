#include <gtest/gtest.h>

TEST(PlaceholderSelector, Builds) {}
