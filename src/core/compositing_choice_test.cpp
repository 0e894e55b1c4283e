/*
 * Checks how renderer names are sorted into CPU and GPU ones, and how that result, an override and
 * the log line fit together. The GL query is a lambda that counts its calls, so the tests also see
 * whether the renderer was asked for.
 */
#include "velka/compositing_choice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velka {
namespace {

TEST(CompositingChoiceTest, TellsSoftwareRenderersFromGpus) {
  struct Case {
    std::string renderer;
    bool software;
  };
  // A marker counts anywhere in the name, as in the zink row where llvmpipe sits inside the
  // parentheses. "LLVM" alone is not a marker, so the AMD row stays a GPU, and "D3D12" occurs on
  // both sides because only the adapter named after it decides. An empty name matches no marker.
  const std::vector<Case> cases = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Mesa DRI swrast", true},
      {"Software Rasterizer", true},
      {"D3D12 (Microsoft Basic Render Driver)", true},
      {"Google SwiftShader", true},
      {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"virgl (Intel(R) UHD Graphics 620)", false},
      {"D3D12 (NVIDIA GeForce GTX 1650)", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_software_renderer(c.renderer), c.software) << c.renderer;
}

TEST(CompositingChoiceTest, FollowsTheRendererUnlessForced) {
  struct Case {
    std::string name;
    std::optional<std::string> forced;
    std::optional<std::string> renderer;
    bool accelerated;
    // Whether the GL query is expected to run; it must not when the choice is forced.
    bool asks_gl;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"gpu", std::nullopt, "Mesa Intel(R) UHD Graphics 620", true, true,
       "[webview] accelerated compositing on (GPU: Mesa Intel(R) UHD Graphics 620)"},
      {"software", std::nullopt, "llvmpipe (LLVM 15.0.6, 256 bits)", false, true,
       "[webview] accelerated compositing off (software GL: llvmpipe (LLVM 15.0.6, 256 bits))"},
      {"no gl", std::nullopt, std::nullopt, false, true,
       "[webview] accelerated compositing off (no GL renderer could be had)"},
      {"forced on", "on", "llvmpipe", true, false, "[webview] accelerated compositing on (VELKA_COMPOSITING=on)"},
      {"forced off", "off", "NVIDIA GeForce", false, false,
       "[webview] accelerated compositing off (VELKA_COMPOSITING=off)"},
      {"unknown override ignored", "yes", "llvmpipe", false, true,
       "[webview] accelerated compositing off (software GL: llvmpipe)"},
  };
  for (const auto& c : cases) {
    int asked = 0;
    const auto choice = choose_compositing(c.forced, [&] {
      asked += 1;
      return c.renderer;
    });
    EXPECT_EQ(choice.accelerated, c.accelerated) << c.name;
    // Catches both a query made despite an override and a renderer asked for more than once.
    EXPECT_EQ(asked, c.asks_gl ? 1 : 0) << c.name;
    EXPECT_EQ(compositing_log_line(choice), c.line) << c.name;
  }
}

}  // namespace
}  // namespace velka
