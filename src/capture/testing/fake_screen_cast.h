/*
 * Plays the screen-sharing portal, its streams and the token store in memory. Each start notes the
 * token it was offered, takes the front answer, and either rethrows its error or wraps its control
 * in a new stream. Test and stream share that control, so what the test writes shows at the
 * stream's next call.
 */
#pragma once

#include <chrono>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "velka/capture/restore_token_store.h"
#include "velka/platform/screen_cast.h"

namespace velka::testing {

// What a test does to a stream it handed out.
struct FakeStreamControl {
  std::optional<platform::PixelImage> newest;
  std::optional<platform::PixelImage> first;  // what first_frame yields after waiting
  std::optional<std::string> ended;
};

struct FakeScreenCastStream : platform::ScreenCastStream {
  explicit FakeScreenCastStream(std::shared_ptr<FakeStreamControl> control) : control(std::move(control)) {}
  std::optional<platform::PixelImage> newest_frame() override { return control->newest; }
  // Ignores the time limit and answers at once, so a test of a stream without frames does not
  // wait.
  std::optional<platform::PixelImage> first_frame(std::chrono::milliseconds) override { return control->first; }
  std::optional<std::string> ended() override { return control->ended; }
  // Shared ownership keeps the control usable for the test after the capture has destroyed the
  // stream.
  std::shared_ptr<FakeStreamControl> control;
};

// Answers each start with the next canned answer: a stream (with the token
// it grants) or an error.
struct FakeScreenCastPortal : platform::ScreenCastPortal {
  struct Grant {
    std::shared_ptr<FakeStreamControl> stream;
    std::optional<std::string> token;
  };
  using Answer = std::variant<Grant, std::exception_ptr>;

  std::deque<Answer> answers;
  std::vector<std::optional<std::string>> tokens_sent;  // one per start

  platform::ScreenCastGrant start(const std::optional<std::string>& restore_token) override {
    // Noted before anything can throw, so failed starts are counted too.
    tokens_sent.push_back(restore_token);
    if (answers.empty()) throw platform::CaptureError("no answer prepared");
    // Moved out first, because pop_front destroys the element.
    Answer answer = std::move(answers.front());
    answers.pop_front();
    if (auto* error = std::get_if<std::exception_ptr>(&answer)) std::rethrow_exception(*error);
    auto& grant = std::get<Grant>(answer);
    return {std::make_unique<FakeScreenCastStream>(grant.stream), grant.token};
  }
};

struct FakeRestoreTokenStore : capture::RestoreTokenStore {
  std::optional<std::string> token;
  // Counts calls, not changes, so saving the same token again would show; clear leaves it alone.
  int saves = 0;
  std::optional<std::string> load() override { return token; }
  void save(const std::string& value) override {
    token = value;
    ++saves;
  }
  void clear() override { token.reset(); }
};

}  // namespace velka::testing
