/*
 * Runs an Updater against a fake HTTP client and a real temporary folder, so the tests can observe
 * what is offered, which events are emitted and what ends up in the executable's file. A typical
 * test publishes a signed tar.gz and a manifest, calls check to get an id, then passes that id and
 * an InstallGate to download_and_install. The helpers share the fake's responses, so a response
 * must be in place before the call that fetches it. Tests of failed installations check that the
 * old file contents remain.
 */
#include "velka/updater/updater.h"

#include <gtest/gtest.h>

#include <map>

#include "../auth_storage/testing/temp_dir.h"
#include "testing/fake_http.h"
#include "testing/minisign_tool.h"
#include "testing/tar_gz.h"
#include "velka/updater/minisign.h"
#include "velka/updater/update_archive.h"

namespace velka::updater {
namespace {

using nlohmann::json;
using testing::FakeHttp;
using velka::testing::read_file;
using velka::testing::TempDir;
using velka::testing::write_file;

constexpr const char* kManifestUrl = "https://updates.test/latest.json";
constexpr const char* kArchiveUrl = "https://updates.test/velka-chat.tar.gz";

class UpdaterTest : public ::testing::Test {
 protected:
  // Members are initialised in declaration order and rely on it: signer and executable need dir,
  // and updater needs the signer's public key, executable and http.
  TempDir dir;
  testing::MinisignTool signer{dir.path() / "signer"};
  // Shared with updater, so a test can change the responses and read the time-outs after
  // construction.
  std::shared_ptr<FakeHttp> http = std::make_shared<FakeHttp>();
  std::filesystem::path executable = dir.path() / "app" / "velka-chat";
  Updater updater{UpdaterConfig{.endpoint = kManifestUrl,
                                .public_key = signer.public_key(),
                                .current_version = "0.1.2",
                                .target = "linux-x86_64",
                                .archive_entry = "velka-chat",
                                .executable = executable},
                  http};
  std::vector<json> events;
  DownloadEvents record = [this](const json& event) { events.push_back(event); };

  // Gives the file a known content, so finding "running build" after an installation shows that it
  // was not replaced.
  void SetUp() override { write_file(executable, "running build"); }

  // Publishes `contents` as the new executable at kArchiveUrl, signed by `by`.
  std::string publish(const std::string& contents, const testing::MinisignTool& by) {
    auto archive = testing::tar_gz({{"velka-chat", contents}});
    http->responses[kArchiveUrl] = {archive, archive.size()};
    // The signature covers the compressed archive as it is served, not the unpacked contents.
    return by.sign(archive);
  }

  // The darwin entry is a decoy: its URL and signature are unusable here, so an installation works
  // only if the updater picks the entry for its configured target.
  json manifest(const std::string& version, const std::string& signature) {
    return {{"version", version},
            {"notes", "fixes"},
            {"pub_date", "2026-12-01T10:00:00Z"},
            {"platforms",
             {{"darwin-x86_64", {{"url", "https://elsewhere.test/mac"}, {"signature", "x"}}},
              {"linux-x86_64", {{"url", kArchiveUrl}, {"signature", signature}}}}}};
  }

  // Installs update `rid` with the page's 600 s limit, which does not run out.
  void install(std::uint64_t rid) {
    // Nothing calls expire() on this gate, so an exception leaving install comes from the
    // installation's own steps.
    InstallGate gate(std::chrono::milliseconds(600000));
    updater.download_and_install(rid, std::chrono::milliseconds(600000), record, gate);
  }

  // Offers 0.2.0, which is above the configured 0.1.2, so check returns an object. If it returned
  // null, at("rid") would throw and fail the test.
  std::uint64_t offer(const std::string& contents) {
    http->serve_json(kManifestUrl, manifest("0.2.0", publish(contents, signer)));
    const auto update = updater.check(std::chrono::milliseconds(15000));
    return update.at("rid").get<std::uint64_t>();
  }
};

TEST_F(UpdaterTest, OffersOnlyAStrictlyNewerVersion) {
  // Measured against 0.1.2: an equal or lower version gives null. 0.1.3-rc.1 is offered because
  // patch 3 beats 2 before the pre-release counts, and 0.1.2+build.7 because build metadata ranks
  // above none.
  for (const auto* version : {"0.1.2", "0.1.1", "0.1.3-rc.1", "0.0.9", "0.1.2+build.7"}) {
    http->serve_json(kManifestUrl, manifest(version, "sig"));
    const json update = updater.check(std::chrono::milliseconds(15000));
    if (std::string(version) == "0.1.3-rc.1" || std::string(version) == "0.1.2+build.7") {
      EXPECT_TRUE(update.is_object()) << version;
    } else {
      EXPECT_TRUE(update.is_null()) << version;
    }
  }
  EXPECT_EQ(http->timeouts.back(), std::chrono::milliseconds(15000));
}

TEST_F(UpdaterTest, DescribesTheOfferedUpdate) {
  const json sent = manifest("0.2.0", "sig");
  http->serve_json(kManifestUrl, sent);
  const json update = updater.check(std::chrono::milliseconds(15000));
  EXPECT_EQ(update.at("currentVersion"), "0.1.2");
  EXPECT_EQ(update.at("version"), "0.2.0");
  EXPECT_EQ(update.at("date"), "2026-12-01T10:00:00Z");
  EXPECT_EQ(update.at("body"), "fixes");
  EXPECT_EQ(update.at("rawJson"), sent);
  EXPECT_TRUE(update.at("rid").is_number_unsigned());
  // A second check of the same manifest registers the update again under a new id.
  EXPECT_NE(updater.check(std::chrono::milliseconds(15000)).at("rid"), update.at("rid"));
}

TEST_F(UpdaterTest, ReadsNameAndTopLevelArchiveAndRefusesMissingEntries) {
  http->serve_json(kManifestUrl, {{"name", "1.0.0"}, {"url", kArchiveUrl}, {"signature", "sig"}});
  const json update = updater.check(std::chrono::milliseconds(15000));
  EXPECT_EQ(update.at("version"), "1.0.0");
  EXPECT_TRUE(update.at("date").is_null());
  EXPECT_TRUE(update.at("body").is_null());

  // Each row breaks one requirement of the manifest. "1.0" fails because a version needs three
  // numbers, and the url and signature beside it are present so that only the version can be at
  // fault.
  const struct {
    const char* name;
    json manifest;
  } failing[] = {
      {"no entry for this platform",
       {{"version", "1.0.0"}, {"platforms", {{"darwin-x86_64", {{"url", "u"}, {"signature", "s"}}}}}}},
      {"entry without signature", {{"version", "1.0.0"}, {"platforms", {{"linux-x86_64", {{"url", "u"}}}}}}},
      {"no archive at all", {{"version", "1.0.0"}}},
      {"no version", {{"platforms", json::object()}}},
      {"not a semantic version", {{"version", "1.0"}, {"url", "u"}, {"signature", "s"}}},
      {"not an object", json::array()},
  };
  for (const auto& c : failing) {
    http->serve_json(kManifestUrl, c.manifest);
    EXPECT_THROW(updater.check(std::chrono::milliseconds(15000)), UpdateError) << c.name;
  }
  // A body that is not complete JSON is reported as UpdateError, like a bad manifest, while a
  // failed request below stays an HttpError.
  http->responses[kManifestUrl] = {{'{'}, 1};
  EXPECT_THROW(updater.check(std::chrono::milliseconds(15000)), UpdateError);
  http->responses.clear();
  EXPECT_THROW(updater.check(std::chrono::milliseconds(15000)), HttpError);
}

TEST_F(UpdaterTest, DownloadsWithEventsAndReplacesTheExecutable) {
  const std::string build(600000, 'n');
  const auto rid = offer(build);
  // Event lengths count bytes of the compressed archive, so they are compared with its size and
  // not with the 600000 bytes of the build.
  const auto archive_size = http->responses[kArchiveUrl].body.size();
  http->responses[kArchiveUrl].chunk_size = 1000;

  install(rid);

  EXPECT_EQ(read_file(executable), build);
  // Stops here if events are missing, since front() and back() on an empty vector are undefined.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), (json{{"event", "Started"}, {"data", {{"contentLength", archive_size}}}}));
  EXPECT_EQ(events.back(), (json{{"event", "Finished"}}));
  std::uint64_t received = 0;
  for (std::size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i].at("event"), "Progress");
    received += events[i].at("data").at("chunkLength").get<std::uint64_t>();
  }
  // Progress lengths are increments, not running totals. Their sum shows that batching small
  // chunks into larger steps loses no bytes, including the last partial step.
  EXPECT_EQ(received, archive_size);
  EXPECT_EQ(http->timeouts.back(), std::chrono::milliseconds(600000));
}

TEST_F(UpdaterTest, ReportsAMissingLengthAsNull) {
  const auto rid = offer("new build");
  http->responses[kArchiveUrl].content_length = std::nullopt;
  install(rid);
  EXPECT_EQ(events.front(), (json{{"event", "Started"}, {"data", {{"contentLength", nullptr}}}}));
  EXPECT_EQ(read_file(executable), "new build");
}

TEST_F(UpdaterTest, ABadSignatureLeavesTheExecutableAndARetryCanSucceed) {
  testing::MinisignTool stranger(dir.path() / "stranger");
  http->serve_json(kManifestUrl, manifest("0.2.0", publish("evil build", stranger)));
  const auto rid = updater.check(std::chrono::milliseconds(15000)).at("rid").get<std::uint64_t>();

  EXPECT_THROW(install(rid), SignatureError);
  EXPECT_EQ(read_file(executable), "running build");
  // Finished marks the end of the download, not success: it is emitted before the signature is
  // checked.
  EXPECT_EQ(events.back(), (json{{"event", "Finished"}}));

  // The server now has the archive the manifest's signature was made for.
  const auto signature = publish("good build", signer);
  http->serve_json(kManifestUrl, manifest("0.2.0", signature));
  // A new check is needed because an update keeps the signature it was offered with, and the first
  // id still carries the stranger's.
  const auto retry = updater.check(std::chrono::milliseconds(15000)).at("rid").get<std::uint64_t>();
  install(retry);
  EXPECT_EQ(read_file(executable), "good build");
}

// A failed download does not use up the id: the update stays pending until it is closed, so the
// same rid works once the server answers again.
TEST_F(UpdaterTest, ARetryOfTheSameUpdateDownloadsAgain) {
  const auto rid = offer("new build");
  const auto good = http->responses[kArchiveUrl];
  http->responses.erase(kArchiveUrl);
  EXPECT_THROW(install(rid), HttpError);
  EXPECT_EQ(read_file(executable), "running build");
  http->responses[kArchiveUrl] = good;
  install(rid);
  EXPECT_EQ(read_file(executable), "new build");
}

TEST_F(UpdaterTest, ATimeOutBeforeTheReplacementLeavesTheExecutable) {
  // The time-out fires as the installation reaches each event: in the
  // download, or after it, while the archive is checked and unpacked.
  std::string build(600000, '\0');
  std::uint32_t noise = 1;  // gzip leaves it as large as it is: several progress steps
  // The 32-bit product wraps, and the top byte is used because the low bits of such a generator
  // repeat quickly. The fixed seed gives the same build on every run. At 600000 bytes it passes
  // the 262144-byte progress step twice and leaves a remainder.
  for (auto& byte : build) byte = static_cast<char>((noise = noise * 1664525 + 1013904223) >> 24);
  for (const auto* at : {"Started", "Progress", "Finished"}) {
    const auto rid = offer(build);
    // offer stores a fresh response, so the chunk size has to be set again after it in every
    // round.
    http->responses[kArchiveUrl].chunk_size = 1000;
    // A gate decides only once, so each round needs its own.
    InstallGate gate(std::chrono::milliseconds(600000));
    events.clear();
    const DownloadEvents expire_at = [&](const json& event) {
      events.push_back(event);
      if (event.at("event") == at) {
        // Fires from inside the emit callback, so the time-out lands at an exact point without
        // real waiting. True means the installation had not settled yet.
        EXPECT_TRUE(gate.expire());
      }
    };
    try {
      updater.download_and_install(rid, std::chrono::milliseconds(600000), expire_at, gate);
      // Records the failure without throwing, so the handler below does not swallow it. Only
      // UpdateError is caught; a SignatureError or ArchiveError would escape and fail the test.
      ADD_FAILURE() << "installed after a time-out at " << at;
    } catch (const UpdateError& e) {
      EXPECT_STREQ(e.what(), "the update did not finish within 600000 ms") << at;
    }
    EXPECT_EQ(read_file(executable), "running build") << at;
    EXPECT_EQ(events.back().at("event"), at) << "the download goes on after the time-out at " << at;
    const std::filesystem::directory_iterator files(executable.parent_path());
    // The replacement is first written beside the target, so a count of 1 shows that only the
    // executable itself is in the folder.
    EXPECT_EQ(std::distance(begin(files), end(files)), 1) << "a new file was left beside the executable at " << at;
  }
}

TEST_F(UpdaterTest, AnInstallationThatReplacedTheExecutableCannotTimeOut) {
  InstallGate gate(std::chrono::milliseconds(600000));
  updater.download_and_install(offer("new build"), std::chrono::milliseconds(600000), record, gate);
  // The installation settled the gate right before the rename, so a late time-out gets false and
  // cannot report a failure for an update that is in place.
  EXPECT_FALSE(gate.expire());
  EXPECT_EQ(read_file(executable), "new build");
}

TEST_F(UpdaterTest, AClosedUpdateCannotBeInstalled) {
  const auto rid = offer("new build");
  updater.close(rid);
  updater.close(rid);  // closing twice is harmless
  EXPECT_THROW(install(rid), UpdateError);
  EXPECT_EQ(read_file(executable), "running build");
}

TEST_F(UpdaterTest, AnArchiveWithoutTheExecutableChangesNothing) {
  auto archive = testing::tar_gz({{"other", "x"}});
  http->responses[kArchiveUrl] = {archive, archive.size()};
  // The archive is correctly signed, so the signature check passes and the failure comes from
  // looking up the entry.
  http->serve_json(kManifestUrl, manifest("0.2.0", signer.sign(archive)));
  const auto rid = updater.check(std::chrono::milliseconds(15000)).at("rid").get<std::uint64_t>();
  EXPECT_THROW(install(rid), ArchiveError);
  EXPECT_EQ(read_file(executable), "running build");
}

}  // namespace
}  // namespace velka::updater
