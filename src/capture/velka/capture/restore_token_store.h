#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace velka::capture {

// Where the portal's restore token is kept between starts.
class RestoreTokenStore {
 public:
  virtual ~RestoreTokenStore() = default;
  // The stored token; none when there is none or it cannot be read.
  virtual std::optional<std::string> load() = 0;
  // Keeps `token` instead of the stored one. Throws std::runtime_error.
  virtual void save(const std::string& token) = 0;
  // Forgets the stored token. Never throws.
  virtual void clear() = 0;
};

// One file, mode 0600, replaced atomically; its folder is made on the first
// save.
class RestoreTokenFile : public RestoreTokenStore {
 public:
  explicit RestoreTokenFile(std::filesystem::path path) : path_(std::move(path)) {}
  std::optional<std::string> load() override;
  void save(const std::string& token) override;
  void clear() override;

 private:
  std::filesystem::path path_;
};

}  // namespace velka::capture
