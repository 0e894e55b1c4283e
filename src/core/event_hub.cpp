/*
 * Passes named events to native listeners first and then to the page, where each listener is known
 * by a number.
 */
#include "velka/event_hub.h"

#include <algorithm>

namespace velka {

EventHub::EventHub(PageDelivery deliver_to_page) : deliver_to_page_(std::move(deliver_to_page)) {}

std::uint64_t EventHub::listen_page(const std::string& event) {
  const auto id = next_id_++;
  page_listeners_[event].push_back(id);
  return id;
}

void EventHub::unlisten_page(const std::string& event, std::uint64_t id) {
  auto it = page_listeners_.find(event);
  if (it == page_listeners_.end()) return;
  // Erasing an id that is not in the list does nothing.
  std::erase(it->second, id);
}

void EventHub::listen_native(const std::string& event, NativeListener listener) {
  native_listeners_[event].push_back(std::move(listener));
}

void EventHub::emit(const std::string& event, const nlohmann::json& payload) {
  if (auto it = native_listeners_.find(event); it != native_listeners_.end()) {
    const auto listeners = it->second;  // a listener may subscribe others
    for (const auto& listener : listeners) listener(payload);
  }
  // Looked up after the native listeners ran, so a page listener they add still gets this event.
  if (auto it = page_listeners_.find(event); it != page_listeners_.end()) {
    // The copy keeps the loop valid if delivery changes the subscriptions.
    const auto ids = it->second;
    for (auto id : ids) deliver_to_page_(event, id, payload);
  }
}

}  // namespace velka
