/*
 * Checks the window list and the owner rule, mostly against a running X session. Child windows are
 * opened with chosen titles, types and hints, a fresh connection lists what is on screen, and each
 * test finds its own windows in that list by id. Tests compare positions and not the list's
 * length, so further windows in the session do not disturb them. The last test needs no server: it
 * feeds client ids straight to owner_of.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "child_window.h"
#include "test_window.h"
#include "velka/platform/x11/client_owner.h"
#include "velka/platform/x11/ewmh_window_server.h"
#include "x11_session_test.h"

namespace velka::platform::x11 {
namespace {

using testing::ChildWindow;

class EwmhWindowServerTest : public velka::testing::X11SessionTest {
 protected:
  // Each call opens its own connection and so shares no state with an earlier list. A missing list
  // fails the test but yields an empty vector, so the caller's position check fails next instead
  // of an empty optional being read.
  std::vector<WindowInfo> windows() {
    auto connection = Connection::open();
    auto listed = EwmhWindowServer(connection).on_screen_windows();
    EXPECT_TRUE(listed.has_value());
    return listed.value_or(std::vector<WindowInfo>{});
  }

  // Index in a front-first list, or -1 when the window is absent. Callers assert that it is at
  // least 0 before they index with it.
  static std::ptrdiff_t position_of(const std::vector<WindowInfo>& windows, Window window) {
    auto it = std::ranges::find(windows, std::optional<std::uint32_t>(window), &WindowInfo::number);
    return it == windows.end() ? -1 : it - windows.begin();
  }
};

TEST_F(EwmhWindowServerTest, ListsShownWindowsFrontFirstWithOwnerTitleAndSize) {
  // The title holds multi-byte UTF-8 characters, so reading it in a single-byte encoding would not
  // give an equal string.
  ChildWindow back({"--title", "Notes \xe2\x80\x94 \xe3\x83\xa1\xe3\x83\xa2", "--geometry", "500x300+40+40"});
  ChildWindow front({"--geometry", "320x200+120+120"});

  const auto listed = windows();
  const auto back_at = position_of(listed, back.id());
  const auto front_at = position_of(listed, front.id());
  ASSERT_GE(back_at, 0);
  ASSERT_GE(front_at, 0);
  EXPECT_LT(front_at, back_at);

  const WindowInfo& titled = listed[back_at];
  EXPECT_EQ(titled.title, "Notes \xe2\x80\x94 \xe3\x83\xa1\xe3\x83\xa2");
  EXPECT_EQ(titled.owner_pid, back.pid());
  EXPECT_EQ(titled.level, WindowLevel::Normal);
  ASSERT_TRUE(titled.size);
  EXPECT_EQ(titled.size->width, 500);
  EXPECT_EQ(titled.size->height, 300);
  // A window without an opacity hint has no alpha at all, which differs from an alpha of 1.
  EXPECT_FALSE(titled.sharing_state);
  EXPECT_FALSE(titled.alpha);

  EXPECT_FALSE(listed[front_at].title);
  EXPECT_EQ(listed[front_at].owner_pid, front.pid());
}

TEST_F(EwmhWindowServerTest, WindowsThatDeclareNoProcessAreOwnedByTheProcessOfTheirConnection) {
  ChildWindow other({"--no-pid", "--geometry", "300x200+50+50"});
  // This window belongs to the test process and the other to a child, so an answer that ignored
  // the connection could not satisfy both checks.
  testing::TestWindow own({.x = 400, .y = 50, .width = 300, .height = 200, .declare_pid = false});

  const auto listed = windows();
  const auto other_at = position_of(listed, other.id());
  const auto own_at = position_of(listed, own.id());
  ASSERT_GE(other_at, 0);
  ASSERT_GE(own_at, 0);
  EXPECT_EQ(listed[other_at].owner_pid, other.pid());
  EXPECT_EQ(listed[own_at].owner_pid, getpid());
}

TEST_F(EwmhWindowServerTest, ReadsLevelAndOpacityFromTypeStateAndOpacityHints) {
  struct Case {
    std::vector<std::string> arguments;
    WindowLevel level;
    std::optional<double> alpha;
  };
  // A utility window counts as kept above by its type alone, without the state. Opacity 0 must
  // come back as 0.0 and not be taken for a missing hint.
  const std::vector<Case> cases = {
      {{"--type", "_NET_WM_WINDOW_TYPE_DOCK"}, WindowLevel::Dock, std::nullopt},
      {{"--type", "_NET_WM_WINDOW_TYPE_DIALOG"}, WindowLevel::Normal, std::nullopt},
      {{"--type", "_NET_WM_WINDOW_TYPE_UTILITY"}, WindowLevel::KeptAbove, std::nullopt},
      {{"--above"}, WindowLevel::KeptAbove, std::nullopt},
      {{"--opacity", "0"}, WindowLevel::Normal, 0.0},
      {{"--opacity", "0.5"}, WindowLevel::Normal, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    auto arguments = c.arguments;
    arguments.insert(arguments.end(), {"--geometry", "300x200+200+200"});
    ChildWindow window(arguments);
    const auto listed = windows();
    const auto at = position_of(listed, window.id());
    ASSERT_GE(at, 0);
    EXPECT_EQ(listed[at].level, c.level);
    ASSERT_EQ(listed[at].alpha.has_value(), c.alpha.has_value());
    if (c.alpha) {
      EXPECT_NEAR(*listed[at].alpha, *c.alpha, 1e-6);
    }
  }
}

// On a server elsewhere (or one that cannot tell processes) only the
// client is known; windows of one client still share an owner, which is
// never a process id.
TEST(ClientOwnerTest, OwnerIsTheClientsProcessElseAStandInForTheClientElseNone) {
  struct Case {
    std::string name;
    ClientIds client;
    std::optional<std::int32_t> owner;
  };
  // Without a process the owner is -1 minus the client id: 0x00600000 is 6291456 and gives
  // -6291457. The extra -1 keeps client 0 negative too.
  const Case cases[] = {
      {"process known", {0x00600000, 4242}, 4242},
      {"process known, client not", {std::nullopt, 4242}, 4242},
      {"client only", {0x00600000, std::nullopt}, -1 - 0x00600000},
      {"another client only", {0x00800000, std::nullopt}, -1 - 0x00800000},
      {"the server's own client", {0, std::nullopt}, -1},
      {"nothing known", {}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(owner_of(c.client), c.owner) << c.name;
}

}  // namespace
}  // namespace velka::platform::x11
