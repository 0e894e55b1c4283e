/*
 * Runs both ends of the hand-over in one process, with the listener on its own thread and the
 * sender on the test's. The tests go through the possible answers: no instance for a missing or
 * stale socket, delivery to a live listener, and failure for an oversized message or a silent
 * peer. Fitting arguments to the size limit is checked by table and then with a real delivery.
 */
#include "velka/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <future>

namespace velka {
namespace {

// The process id keeps parallel test runs apart, and removing a leftover file lets each test start
// with nothing at the path.
std::string temp_socket(const char* name) {
  auto path = std::filesystem::temp_directory_path() /
              (std::string("velka-test-") + name + "-" + std::to_string(::getpid()) + ".sock");
  std::filesystem::remove(path);
  return path.string();
}

TEST(SingleInstance, NoInstanceWhenSocketMissingOrStale) {
  const auto path = temp_socket("stale");
  EXPECT_EQ(hand_over_to_running_instance(path, {}, "/"), HandOver::NoInstance);

  // A socket file left by a crashed instance refuses connections.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  EXPECT_EQ(hand_over_to_running_instance(path, {}, "/"), HandOver::NoInstance);

  // The new instance replaces the stale file and listens.
  SingleInstanceListener listener(path, [](auto, auto) {});
  EXPECT_EQ(hand_over_to_running_instance(path, {}, "/"), HandOver::Delivered);
}

TEST(SingleInstance, HandsArgumentsOverInOrderAndRemovesSocketAtExit) {
  const auto path = temp_socket("handover");
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<std::vector<std::string>> launches;
  {
    // Runs on the listener's thread, hence the mutex. The sender can see Delivered before this has
    // run, so the test waits for both launches on the condition variable.
    SingleInstanceListener listener(path, [&](std::vector<std::string> args, std::string cwd) {
      std::lock_guard lock(mutex);
      EXPECT_EQ(cwd, "/tmp");
      launches.push_back(std::move(args));
      arrived.notify_all();
    });
    EXPECT_EQ((::stat(path.c_str(), &*std::make_unique<struct stat>()) == 0), true);
    EXPECT_EQ(hand_over_to_running_instance(path, {"nelochat://auth/callback?code=abc"}, "/tmp"), HandOver::Delivered);
    EXPECT_EQ(hand_over_to_running_instance(path, {"a", "b"}, "/tmp"), HandOver::Delivered);
    std::unique_lock lock(mutex);
    ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(5), [&] { return launches.size() == 2; }));
  }
  // The listener is destroyed by now and its thread joined, so launches can be read without the
  // lock.
  EXPECT_EQ(launches[0], std::vector<std::string>{"nelochat://auth/callback?code=abc"});
  EXPECT_EQ(launches[1], (std::vector<std::string>{"a", "b"}));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(SingleInstance, ArgumentsOverTheLimitLeaveRoomForDeepLinksFirst) {
  const auto is_link = [](const std::string& arg) { return arg.starts_with("nelochat:"); };
  const std::string link = "nelochat://auth/callback?code=abc";
  // Each one costs a third of the limit plus quotes and a comma, so three can never fit together,
  // while two leave nearly a third free for the short arguments.
  const std::string big(kMaxHandOverBytes / 3, 'x');
  // At six bytes for each one, a fifth of the limit grows to more than the whole, so this argument
  // does not fit even alone.
  const std::string escaped(kMaxHandOverBytes / 5, '\x01');  // each byte grows to \u0001 in JSON
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> handed_over;
    std::size_t left_out;
  };
  // In the second case the link is taken first, then two of the three big arguments. The third is
  // left out, and the short `a` after it still fits.
  const Case cases[] = {
      {"all fit: launch order", {"--flag", link, "b"}, {"--flag", link, "b"}, 0},
      {"too many: the link first", {big, big, big, "a", link}, {link, big, big, "a"}, 1},
      {"grown by escaping", {escaped, link}, {link}, 1},
      {"a link too large itself", {"nelochat:" + std::string(kMaxHandOverBytes, 'l'), "a"}, {"a"}, 1},
  };
  for (const auto& c : cases) {
    const auto fitted = fit_for_hand_over(c.args, "/home/user", is_link);
    EXPECT_EQ(fitted.args, c.handed_over) << c.name;
    EXPECT_EQ(fitted.left_out, c.left_out) << c.name;
  }

  // What is fitted is delivered, right up to the limit.
  const auto path = temp_socket("limit");
  // Carries the arguments from the listener's thread to the test; get() waits for them. A promise
  // takes one value only, so the oversized message at the end must not reach the callback.
  std::promise<std::vector<std::string>> received;
  SingleInstanceListener listener(path, [&](std::vector<std::string> args, std::string) { received.set_value(args); });
  const auto fitted = fit_for_hand_over({big, big, big, link}, "/home/user", is_link);
  EXPECT_EQ(hand_over_to_running_instance(path, fitted.args, "/home/user"), HandOver::Delivered);
  EXPECT_EQ(received.get_future().get(), fitted.args);
  EXPECT_EQ(hand_over_to_running_instance(path, {big, big, big, link}, "/home/user"), HandOver::Failed)
      << "an oversized message must not be sent";
}

TEST(SingleInstance, SilentPeerIsAFailedHandOver) {
  // Something listens but never answers: start normally, do not take over.
  const auto path = temp_socket("silent");
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  // The kernel completes a connection from the backlog without accept(), so connecting and writing
  // succeed and the sender fails only when its five-second wait for a reply runs out.
  EXPECT_EQ(hand_over_to_running_instance(path, {}, "/"), HandOver::Failed);
  ::close(fd);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace velka
