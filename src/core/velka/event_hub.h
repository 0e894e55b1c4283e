#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace velka {

// Named events between the host and the page. Listeners see only what is
// emitted after they subscribed. Main thread only.
class EventHub {
 public:
  using PageDelivery = std::function<void(const std::string& event, std::uint64_t id, const nlohmann::json& payload)>;
  using NativeListener = std::function<void(const nlohmann::json& payload)>;

  explicit EventHub(PageDelivery deliver_to_page);

  std::uint64_t listen_page(const std::string& event);
  void unlisten_page(const std::string& event, std::uint64_t id);
  void listen_native(const std::string& event, NativeListener listener);
  void emit(const std::string& event, const nlohmann::json& payload);

 private:
  PageDelivery deliver_to_page_;
  std::uint64_t next_id_ = 1;
  std::map<std::string, std::vector<std::uint64_t>> page_listeners_;
  std::map<std::string, std::vector<NativeListener>> native_listeners_;
};

}  // namespace velka
