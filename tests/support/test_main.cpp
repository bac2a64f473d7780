#include <gtest/gtest.h>

#include "support/test_env.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  testing::AddGlobalTestEnvironment(new vantrel_test::ScratchEnvironment);
  return RUN_ALL_TESTS();
}
