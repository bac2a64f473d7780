#include "base/result.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

Result<int> parse_digit(char c) {
  if (c < '0' || c > '9') return fail(ErrorKind::BadInput, std::string("not a digit: ") + c);
  return c - '0';
}

TEST(Result, HoldsTheValueOrTheErrorWithItsMessage) {
  auto good = parse_digit('7');
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);

  auto bad = parse_digit('x');
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error().kind, ErrorKind::BadInput);
  EXPECT_EQ(bad.message(), "not a digit: x");
}

TEST(Result, MovesAValueThatCannotBeCopied) {
  Result<std::unique_ptr<int>> held = std::make_unique<int>(3);
  std::unique_ptr<int> taken = std::move(held).value();
  EXPECT_EQ(*taken, 3);
}

TEST(Result, StatusIsSuccessUnlessGivenAnError) {
  Status done;
  EXPECT_TRUE(done.ok());
  Status refused = fail(ErrorKind::Io, "tv.ir: No space left on device");
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().kind, ErrorKind::Io);
}

}  // namespace
