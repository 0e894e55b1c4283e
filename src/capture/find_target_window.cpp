#include "velka/capture/find_target_window.h"

#include <algorithm>
#include <vector>

#include "velka/capture/normal_window.h"

namespace velka::capture {
namespace {

using platform::WindowInfo;

std::optional<NormalWindow> as_normal_window(const WindowInfo& window, std::int32_t own_pid) {
  const bool eligible = window.level == platform::WindowLevel::Normal && window.owner_pid &&
                        *window.owner_pid != own_pid && window.sharing_state.value_or(1) != 0 &&
                        (!window.alpha || *window.alpha > 0) && window.size && window.number;
  if (!eligible) return std::nullopt;
  return NormalWindow{window.size->width, window.size->height, *window.number, *window.owner_pid,
                      window.title && !window.title->empty()};
}

bool large_enough(const NormalWindow& window) { return window.width >= 200 && window.height >= 100; }

double area(const NormalWindow& window) { return window.width * window.height; }

}  // namespace

std::optional<std::uint32_t> find_target_window(std::int32_t own_pid, platform::WindowServer& windows) {
  auto listed = windows.on_screen_windows();
  if (!listed) return std::nullopt;

  std::vector<NormalWindow> candidates;
  for (const auto& info : *listed) {
    auto window = as_normal_window(info, own_pid);
    if (window && large_enough(*window)) candidates.push_back(*window);
  }
  if (candidates.empty()) return std::nullopt;

  const std::int32_t owner = candidates.front().owner_pid;
  std::erase_if(candidates, [owner](const NormalWindow& window) { return window.owner_pid != owner; });
  if (auto titled = std::ranges::find_if(candidates, &NormalWindow::has_title); titled != candidates.end()) {
    return titled->window_id;
  }
  // Of equal areas the window further back wins.
  const NormalWindow* largest = &candidates.front();
  for (const auto& window : candidates) {
    if (area(window) >= area(*largest)) largest = &window;
  }
  return largest->window_id;
}

}  // namespace velka::capture
