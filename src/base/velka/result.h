#pragma once

// What an operation at a module boundary gives back: its value, or the error
// text to show. The text travels unchanged to logs and to the page.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

namespace velka {

// The error side of a Result; spelled out so that Result<std::string> stays
// unambiguous.
struct Error {
  std::string text;
};

template <class T = void>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  // The value; throws std::logic_error when this holds an error.
  T& value() & {
    require_value();
    return std::get<0>(state_);
  }
  const T& value() const& {
    require_value();
    return std::get<0>(state_);
  }
  T&& value() && {
    require_value();
    return std::get<0>(std::move(state_));
  }

  // The error text; throws std::logic_error when this holds a value.
  const std::string& error() const {
    if (ok()) throw std::logic_error("Result holds a value");
    return std::get<1>(state_).text;
  }

 private:
  void require_value() const {
    if (!ok()) throw std::logic_error("Result holds an error: " + std::get<1>(state_).text);
  }

  std::variant<T, Error> state_;
};

// Success without a value, or the error text.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error.text)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }

  // The error text; throws std::logic_error on success.
  const std::string& error() const {
    if (!error_) throw std::logic_error("Result holds no error");
    return *error_;
  }

 private:
  std::optional<std::string> error_;
};

}  // namespace velka
