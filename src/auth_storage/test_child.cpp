// The app's store in a process of its own, opened the way the app opens it
// (configuration directory from the environment, the desktop's keyring).
//   auth_storage_test_child set KEY VALUE
//   auth_storage_test_child get KEY            prints the value or "(null)"
//   auth_storage_test_child count KEY BYTES    sets KEY to "1:…", "2:…", … (each
//                                              BYTES long, counting on from the
//                                              stored number), printing each
//                                              number once it is stored
#include <cstdio>
#include <exception>
#include <string>

#include "velka/auth_storage/init_auth_storage.h"
#include "velka/secret_store/libsecret_store.h"

namespace {

long stored_number(const std::optional<std::string>& value) { return value ? std::stol(*value) : 0; }

void count(velka::AuthStorage& storage, const std::string& key, std::size_t bytes) {
  for (long number = stored_number(storage.get(key)) + 1;; ++number) {
    std::string value = std::to_string(number) + ":";
    value.resize(bytes, 'v');
    storage.set(key, value);
    std::printf("%ld\n", number);
    std::fflush(stdout);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 2 ? argv[1] : "";
  try {
    velka::AppState state;
    velka::LibsecretStore secrets(velka::kStoreKeyLookupDeadline);
    if (auto started = velka::init_auth_storage(state, secrets); !started) throw std::runtime_error(started.error());
    auto storage = state.get<velka::AuthStorage>();
    if (command == "set" && argc == 4) {
      storage->set(argv[2], argv[3]);
    } else if (command == "get" && argc == 3) {
      std::printf("%s", storage->get(argv[2]).value_or("(null)").c_str());
    } else if (command == "count" && argc == 4) {
      count(*storage, argv[2], std::stoul(argv[3]));
    } else {
      std::fprintf(stderr, "usage: %s set KEY VALUE | get KEY | count KEY BYTES\n", argv[0]);
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
