/*
 * Checks build_context over the embedded assets: the package identity and main window settings it
 * reads, which page permissions it grants to which window, and that parse_semantic_version takes
 * only three plain dot-separated numbers.
 */
#include "shell/app_context.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(AppContext, HoldsTheConfiguredPackageAndWindow) {
  const AppContext context = build_context(embedded_assets());
  EXPECT_EQ(context.package.product_name, "Quorvastile");
  EXPECT_EQ(context.package.identifier, "com.talvern.quorvastile");
  EXPECT_EQ(context.package.version.major, 2u);
  EXPECT_EQ(context.package.version.minor, 1u);
  EXPECT_EQ(context.package.version.patch, 0u);
  EXPECT_EQ(context.window.label, "main");
  EXPECT_EQ(context.window.width, 1360);
  EXPECT_EQ(context.window.height, 860);
  EXPECT_EQ(context.window.min_width, 760);
  EXPECT_EQ(context.window.min_height, 480);
  EXPECT_TRUE(context.window.centred);
  EXPECT_EQ(context.window.background.red, 0x04);
  EXPECT_EQ(context.window.background.green, 0x09);
  EXPECT_EQ(context.window.background.blue, 0x1c);
}

TEST(AppContext, ThePageMayCloseZoomAndListenOnlyFromTheMainWindow) {
  const AppContext context = build_context(embedded_assets());
  // Each of these three permissions holds for the window labelled main and for no other label.
  for (const char* allowed : {"shell:window.close", "shell:webview.set_zoom", "shell:event.listen"}) {
    EXPECT_TRUE(context.permits(allowed, "main")) << allowed;
    EXPECT_FALSE(context.permits(allowed, "other")) << allowed;
  }
  // A permission that is not granted is refused even for the main window.
  EXPECT_FALSE(context.permits("shell:window.set_size", "main"));
}

TEST(AppContext, VersionsParseStrictly) {
  EXPECT_EQ(parse_semantic_version("10.0.7").major, 10u);
  // Refused in turn: too few parts, too many, a leading zero, a suffix, empty text, letters and an
  // empty part; each throws invalid_argument.
  for (const char* bad : {"2.1", "2.1.0.0", "2.01.0", "2.1.0-beta", "", "a.b.c", "2..0"}) {
    EXPECT_THROW(parse_semantic_version(bad), std::invalid_argument) << bad;
  }
}

}  // namespace
}  // namespace qv
