/*
 * Builds a WindowInfo for each shown client window from its attributes and properties.
 * on_screen_windows gets the windows from shown_clients, and describe fills in level, owner,
 * opacity and title through one helper each. The helpers share connection_, whose atom cache
 * spares repeated name lookups. A property that is missing or unreadable leads to a fallback or an
 * empty optional rather than failing the whole list.
 */
#include "velka/platform/x11/ewmh_window_server.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>

#include "velka/platform/x11/client_owner.h"
#include "velka/platform/x11/shown_clients.h"

namespace velka::platform::x11 {
namespace {

// NORMAL is listed although it is also the default: a window offering NORMAL before DOCK must stop
// at NORMAL, not go on to DOCK. Types absent here are passed over.
const std::pair<const char*, WindowLevel> kLevelOfType[] = {
    {"_NET_WM_WINDOW_TYPE_NORMAL", WindowLevel::Normal},     {"_NET_WM_WINDOW_TYPE_DIALOG", WindowLevel::Normal},
    {"_NET_WM_WINDOW_TYPE_DESKTOP", WindowLevel::Desktop},   {"_NET_WM_WINDOW_TYPE_DOCK", WindowLevel::Dock},
    {"_NET_WM_WINDOW_TYPE_UTILITY", WindowLevel::KeptAbove}, {"_NET_WM_WINDOW_TYPE_TOOLBAR", WindowLevel::KeptAbove},
    {"_NET_WM_WINDOW_TYPE_MENU", WindowLevel::Popup},        {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", WindowLevel::Popup},
    {"_NET_WM_WINDOW_TYPE_POPUP_MENU", WindowLevel::Popup},  {"_NET_WM_WINDOW_TYPE_COMBO", WindowLevel::Popup},
    {"_NET_WM_WINDOW_TYPE_TOOLTIP", WindowLevel::Popup},     {"_NET_WM_WINDOW_TYPE_NOTIFICATION", WindowLevel::Popup},
    {"_NET_WM_WINDOW_TYPE_SPLASH", WindowLevel::Popup},      {"_NET_WM_WINDOW_TYPE_DND", WindowLevel::Popup},
};

}  // namespace

std::optional<std::vector<WindowInfo>> EwmhWindowServer::on_screen_windows() {
  auto clients = shown_clients(connection_);
  // Having no list is passed on as nullopt, distinct from an empty list of windows.
  if (!clients) return std::nullopt;
  std::vector<WindowInfo> windows;
  for (const auto& client : *clients) windows.push_back(describe(client.window, client.attributes));
  // A window that closed meanwhile lacks what could not be read.
  connection_.take_error();
  return windows;
}

WindowInfo EwmhWindowServer::describe(Window window, const XWindowAttributes& attributes) const {
  return WindowInfo{
      .level = level_of(window),
      .owner_pid = owner_pid_of(window),
      .sharing_state = std::nullopt,
      .alpha = alpha_of(window),
      .size = WindowSize{static_cast<double>(attributes.width), static_cast<double>(attributes.height)},
      .number = static_cast<std::uint32_t>(window),
      .title = title_of(window),
  };
}

WindowLevel EwmhWindowServer::level_of(Window window) const {
  // The type list is in order of preference; the first one we know counts,
  // and a window without one is a normal window.
  WindowLevel level = WindowLevel::Normal;
  auto types = connection_.items(window, connection_.atom("_NET_WM_WINDOW_TYPE"), XA_ATOM);
  for (unsigned long type : types.value_or(std::vector<unsigned long>{})) {
    auto known =
        std::ranges::find_if(kLevelOfType, [&](const auto& entry) { return connection_.atom(entry.first) == type; });
    if (known != std::end(kLevelOfType)) {
      level = known->second;
      break;
    }
  }
  // Type outranks state: a dock marked ABOVE stays Dock. Only normal windows are sorted by state,
  // and ABOVE wins if both are set.
  if (level != WindowLevel::Normal) return level;

  auto states =
      connection_.items(window, connection_.atom("_NET_WM_STATE"), XA_ATOM).value_or(std::vector<unsigned long>{});
  auto has_state = [&](const char* name) { return std::ranges::count(states, connection_.atom(name)) > 0; };
  if (has_state("_NET_WM_STATE_ABOVE")) return WindowLevel::KeptAbove;
  if (has_state("_NET_WM_STATE_BELOW")) return WindowLevel::KeptBelow;
  return WindowLevel::Normal;
}

std::optional<std::int32_t> EwmhWindowServer::owner_pid_of(Window window) const {
  auto pid = connection_.items(window, connection_.atom("_NET_WM_PID"), XA_CARDINAL);
  // A value above 2147483647 would not fit the result, so it counts as undeclared and the server
  // is asked. That answer may be negative: with no pid known, owner_of turns a resource base of
  // 4194304 into -4194305.
  if (pid && !pid->empty() && pid->front() <= static_cast<unsigned long>(std::numeric_limits<std::int32_t>::max())) {
    return static_cast<std::int32_t>(pid->front());
  }
  // Many clients never declare their process; the server knows it for
  // those on this machine.
  return owner_of(client_ids_of(connection_, window));
}

std::optional<double> EwmhWindowServer::alpha_of(Window window) const {
  auto opacity = connection_.items(window, connection_.atom("_NET_WM_WINDOW_OPACITY"), XA_CARDINAL);
  // An unset opacity is nullopt, not 1.0. Otherwise only the low 32 bits count, as a long may be
  // wider: 0xffffffff gives 1.0 and 0x7fffffff just under 0.5.
  if (!opacity || opacity->empty()) return std::nullopt;
  // The property scales 0..1 to the full 32-bit range.
  return static_cast<double>(opacity->front() & 0xffffffffUL) / 0xffffffffUL;
}

std::optional<std::string> EwmhWindowServer::title_of(Window window) const {
  // Presence decides, not content: an empty title here still keeps WM_NAME from being read.
  if (auto title = connection_.text(window, connection_.atom("_NET_WM_NAME"))) return title;
  return connection_.text(window, XA_WM_NAME);
}

}  // namespace velka::platform::x11
