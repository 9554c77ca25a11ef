/*
 * Checks that an Error built up with context() lists its chain outermost first, and that display()
 * joins the chain with a colon and a space.
 */
#include "app/error.hpp"

#include <gtest/gtest.h>

namespace tarn::app {
namespace {

TEST(Error, DisplaysTheChainOutermostFirst) {
  const Error inner("HTTP client: no TLS");
  EXPECT_EQ(inner.display(), "HTTP client: no TLS");

  Error chained = Error("HTTP client: no TLS").context("creating the HTTP client").context("starting");
  EXPECT_EQ(chained.chain(),
            (std::vector<std::string>{"starting", "creating the HTTP client", "HTTP client: no TLS"}));
  EXPECT_EQ(chained.display(), "starting: creating the HTTP client: HTTP client: no TLS");
}

}  // namespace
}  // namespace tarn::app
