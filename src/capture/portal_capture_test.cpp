/*
 * Checks when PortalCapture starts, keeps and restarts a sharing session, and which token it
 * offers, on a scripted portal and an in-memory token store. Each test queues the portal's
 * answers, captures with or without leave to ask, then reads what the fakes recorded. An answer
 * must be queued before the capture that uses it, because a start on an empty queue throws a
 * CaptureError. Stream controls are shared, so a test can change a stream that the capture already
 * owns.
 */
#include "velka/capture/portal_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decoded_frame.h"
#include "fake_screen.h"
#include "fake_screen_cast.h"

namespace velka::capture {
namespace {

using testing::FakeRestoreTokenStore;
using testing::FakeScreenCastPortal;
using testing::FakeStreamControl;
using Tokens = std::vector<std::optional<std::string>>;

constexpr bool kMayAsk = true;
constexpr bool kMayNotAsk = false;

// Fills only `newest`, so a capture returns at newest_frame and does not reach first_frame. The
// size survives JPEG encoding exactly, which lets tests tell frames apart by width.
std::shared_ptr<FakeStreamControl> stream_showing(std::uint32_t width, std::uint32_t height) {
  auto control = std::make_shared<FakeStreamControl>();
  control->newest = testing::solid_image(width, height, 0x80);
  return control;
}

FakeScreenCastPortal::Answer granted(std::shared_ptr<FakeStreamControl> stream, std::optional<std::string> token) {
  return FakeScreenCastPortal::Grant{std::move(stream), std::move(token)};
}

template <class Error>
FakeScreenCastPortal::Answer refused(const std::string& text) {
  // The exception keeps its concrete type when rethrown, and PortalCapture::start depends on it:
  // ScreenCastMissing takes another path than other CaptureErrors.
  return std::make_exception_ptr(Error(text));
}

// A capture on a fake portal and token store, both left for the test to see.
struct Harness {
  Harness() {
    auto owned_portal = std::make_unique<FakeScreenCastPortal>();
    auto owned_tokens = std::make_unique<FakeRestoreTokenStore>();
    // Taken before the moves below, which leave both owning pointers null.
    portal = owned_portal.get();
    tokens = owned_tokens.get();
    capture = std::make_unique<PortalCapture>(std::move(owned_portal), std::move(owned_tokens));
  }

  // The capture's error text, or "" when it gave a frame.
  std::string failure(bool may_ask) const {
    // An exception with an empty text would read as success here, so every canned error needs a
    // text.
    try {
      capture->capture(may_ask);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  // Both point into objects that `capture` owns, so they are valid only while it lives.
  FakeScreenCastPortal* portal;
  FakeRestoreTokenStore* tokens;
  std::unique_ptr<PortalCapture> capture;
};

TEST(PortalCaptureTest, TheFirstCaptureStartsSharingWithTheStoredTokenAndKeepsTheNewOne) {
  Harness h;
  h.tokens->token = "old";
  h.portal->answers.push_back(granted(stream_showing(64, 48), "new"));
  // No refusal is on record yet, so even a capture that may not ask gets to start sharing.
  const auto frames = h.capture->capture(kMayNotAsk);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].mime_type, "image/jpeg");
  EXPECT_EQ(testing::decode_frame(frames[0]).width, 64u);
  EXPECT_EQ(h.portal->tokens_sent, (Tokens{"old"}));
  EXPECT_EQ(h.tokens->token, "new");
}

TEST(PortalCaptureTest, LaterCapturesTakeTheNewestFrameOfTheOpenSharing) {
  Harness h;
  auto stream = stream_showing(64, 48);
  h.portal->answers.push_back(granted(stream, "t"));
  h.capture->capture(kMayAsk);
  // Swaps the picture behind the stream already open; a width of 32 instead of 64 proves the
  // second capture read it anew.
  stream->newest = testing::solid_image(32, 16, 0x80);
  EXPECT_EQ(testing::decode_frame(h.capture->capture(kMayNotAsk).at(0)).width, 32u);
  EXPECT_EQ(h.portal->tokens_sent.size(), 1u);
  // The store began empty, so "t" counted as new and was saved once. The second capture found an
  // open stream and skipped start.
  EXPECT_EQ(h.tokens->saves, 1);
}

TEST(PortalCaptureTest, AStreamWithoutFramesYetFailsAndIsKept) {
  Harness h;
  auto stream = std::make_shared<FakeStreamControl>();
  h.portal->answers.push_back(granted(stream, std::nullopt));
  // The stream has no picture but has not ended either, so the capture throws without dropping it
  // or recording a refusal.
  EXPECT_EQ(h.failure(kMayAsk), "the screen share has sent no picture yet");
  // `newest` stays empty, so this frame can only arrive through the first_frame fallback.
  stream->first = testing::solid_image(8, 8, 0x80);
  EXPECT_EQ(h.failure(kMayNotAsk), "");
  EXPECT_EQ(h.portal->tokens_sent.size(), 1u);
}

struct RefusalCase {
  std::string name;
  std::function<void(Harness&)> refuse;  // leaves the capture refused
  std::string text;                      // what the refusing capture said
};

// A dialog every proactive tick would be hostile: after a refusal only a
// capture that may ask starts sharing again.
TEST(PortalCaptureTest, AfterARefusalOnlyACaptureThatMayAskStartsSharingAgain) {
  const std::vector<RefusalCase> cases = {
      {"declined in the dialog",
       [](Harness& h) {
         h.portal->answers.push_back(refused<platform::ScreenCastRefused>("screen sharing was declined"));
       },
       "screen sharing was declined"},
      {"stopped from the desktop",
       [](Harness& h) {
         auto stream = stream_showing(16, 16);
         h.portal->answers.push_back(granted(stream, std::nullopt));
         h.capture->capture(kMayAsk);
         // Setting this ends the open stream; the next capture notices it, drops the stream and
         // records the text as the refusal.
         stream->ended = "screen sharing was stopped";
       },
       "screen sharing was stopped"},
      {"portal failed",
       [](Harness& h) { h.portal->answers.push_back(refused<platform::CaptureError>("the portal did not answer")); },
       "the portal did not answer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    c.refuse(h);
    // rfind from position 0 is a starts-with test. This capture is the one that meets the refusal,
    // whether from the portal or from the ended stream.
    EXPECT_EQ(h.failure(kMayAsk).rfind(c.text, 0), 0u);
    const auto starts = h.portal->tokens_sent.size();

    EXPECT_EQ(h.failure(kMayNotAsk), c.text + "; the next message you send asks again");
    // The recorded refusal is thrown before the portal is reached, so the number of starts stays
    // the same.
    EXPECT_EQ(h.portal->tokens_sent.size(), starts);

    h.portal->answers.push_back(granted(stream_showing(16, 16), "fresh"));
    EXPECT_EQ(h.failure(kMayAsk), "");
    EXPECT_EQ(h.portal->tokens_sent.size(), starts + 1);
    // The successful start cleared the refusal and left a stream open, so leave to ask is no
    // longer needed.
    EXPECT_EQ(h.failure(kMayNotAsk), "");
  }
}

TEST(PortalCaptureTest, ARefusedTokenIsDroppedAndTheNextCaptureThatMayAskReplacesIt) {
  Harness h;
  h.tokens->token = "stale";
  h.portal->answers.push_back(refused<platform::ScreenCastRefused>("screen sharing was declined"));
  // With no refusal recorded, this capture does reach the portal and offers "stale"; the failure
  // then clears the store.
  EXPECT_NE(h.failure(kMayNotAsk), "");
  EXPECT_EQ(h.tokens->token, std::nullopt);

  h.portal->answers.push_back(granted(stream_showing(16, 16), "fresh"));
  EXPECT_EQ(h.failure(kMayAsk), "");
  // The second start carries no token, which shows that the refused one was not offered again.
  EXPECT_EQ(h.portal->tokens_sent, (Tokens{"stale", std::nullopt}));
  EXPECT_EQ(h.tokens->token, "fresh");
}

// Without a portal no dialog can open; every capture tries again, so
// installing one needs no restart.
TEST(PortalCaptureTest, NoPortalIsNotARefusal) {
  Harness h;
  const std::string missing = "install xdg-desktop-portal";
  h.portal->answers.push_back(refused<platform::ScreenCastMissing>(missing));
  h.portal->answers.push_back(refused<platform::ScreenCastMissing>(missing));
  EXPECT_EQ(h.failure(kMayNotAsk), missing);
  // The same bare text, without the "asks again" ending, shows that no refusal was recorded; the
  // two starts below confirm it.
  EXPECT_EQ(h.failure(kMayNotAsk), missing);
  EXPECT_EQ(h.portal->tokens_sent.size(), 2u);
}

}  // namespace
}  // namespace velka::capture
