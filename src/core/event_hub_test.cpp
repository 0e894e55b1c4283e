/*
 * Emits events while listeners come and go and records every delivery to the page.
 */
#include "velka/event_hub.h"

#include <gtest/gtest.h>

namespace velka {
namespace {

TEST(EventHub, DeliversOnlyToCurrentListenersOfThatEvent) {
  std::vector<std::pair<std::string, std::uint64_t>> delivered;
  EventHub hub(
      [&](const std::string& event, std::uint64_t id, const nlohmann::json&) { delivered.emplace_back(event, id); });
  int native_calls = 0;
  hub.listen_native("a", [&](const nlohmann::json& payload) { native_calls += payload.get<int>(); });

  hub.emit("a", 1);  // before any page listener
  const auto first = hub.listen_page("a");
  const auto second = hub.listen_page("a");
  const auto other = hub.listen_page("b");
  hub.emit("a", 2);
  hub.unlisten_page("a", first);
  hub.emit("a", 4);

  // The native listener was there from the start and saw all three payloads: 1 + 2 + 4.
  EXPECT_EQ(native_calls, 7);
  using Pair = std::pair<std::string, std::uint64_t>;
  // The first emit reached no page listener, the second reached both, and the third only the one
  // still subscribed.
  EXPECT_EQ(delivered, (std::vector<Pair>{{"a", first}, {"a", second}, {"a", second}}));
  EXPECT_NE(other, first);
}

}  // namespace
}  // namespace velka
