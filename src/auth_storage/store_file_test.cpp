/*
 * Pins the exact text of the store file, the freedom allowed when reading it, the reason given for
 * each kind of refusal and the name a file is moved to. Parsing is tested on strings alone, while
 * loading and moving work on real files in a temporary directory.
 */
#include "velka/auth_storage/store_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "testing/temp_dir.h"

namespace velka {
namespace {

TEST(StoreFile, WritesCompactJsonWithEntryMembersInOrder) {
  const StoreEntries entries = {
      {"sb-a", {true, "Ym94"}},
      {"sb-b", {false, "line\n\"quoted\" caf\xc3\xa9"}},
  };
  // The whole string is compared because member order and the lack of spaces are part of the
  // format. The é stays raw UTF-8 instead of becoming an escape.
  EXPECT_EQ(serialize_store_file(entries),
            R"({"sb-a":{"encrypted":true,"value":"Ym94"},"sb-b":{"encrypted":false,"value":"line\n\"quoted\" café"}})");
  EXPECT_EQ(serialize_store_file({}), "{}");
  EXPECT_EQ(parse_store_file(serialize_store_file(entries)).entries, entries);
}

TEST(StoreFile, ReadsEntriesInAnyMemberOrderAndIgnoresOtherMembers) {
  EXPECT_EQ(parse_store_file(R"( { "sb-a" : { "value" : "v", "note" : 1, "encrypted" : false } } )").entries,
            (StoreEntries{{"sb-a", {false, "v"}}}));
  EXPECT_EQ(parse_store_file("{}").entries, StoreEntries{});
}

TEST(StoreFile, RefusesTheWholeFileWhenAnythingIsNotAnEntryAndSaysWhy) {
  const std::string not_json = "not valid JSON";
  const std::string not_object = "not a JSON object";
  const std::string not_entry = "an entry is not an object with a boolean encrypted and a string value";
  // The last case puts a valid entry before the bad one, to show that entries read so far are not
  // handed back.
  const std::pair<const char*, std::string> cases[] = {
      {"", not_json},
      {R"({"sb-a":{"encrypted":true,"value":"x"})", not_json},            // truncated
      {R"({"sb-a":{"encrypted":true,"value":"x"}} trailing)", not_json},  // trailing text
      {"[]", not_object},
      {"null", not_object},
      {R"({"sb-a":{"value":"x"}})", not_entry},                     // no encrypted
      {R"({"sb-a":{"encrypted":true}})", not_entry},                // no value
      {R"({"sb-a":{"encrypted":"true","value":"x"}})", not_entry},  // encrypted not boolean
      {R"({"sb-a":{"encrypted":false,"value":1}})", not_entry},     // value not a string
      {R"({"sb-a":"x"})", not_entry},                               // entry not an object
      {R"({"sb-ok":{"encrypted":false,"value":"x"},"sb-a":null})", not_entry},
  };
  for (const auto& [text, problem] : cases) {
    const auto parsed = parse_store_file(text);
    EXPECT_EQ(parsed.entries, std::nullopt) << text;
    EXPECT_EQ(parsed.problem, problem) << text;
  }
}

TEST(StoreFile, LoadsNothingFromAMissingFileAndNamesWhyOthersCannotBeRead) {
  testing::TempDir dir;
  const auto path = dir.path() / "store.json";
  const auto loaded = [&] { return load_store_file(path); };
  // A missing file counts as an empty store: an empty map rather than nullopt, and no problem
  // text.
  EXPECT_EQ(loaded().entries, StoreEntries{}) << "missing";
  EXPECT_EQ(loaded().problem, "");

  // The byte 0xff cannot occur in UTF-8. A raw string literal would hold the four characters of
  // the escape instead of that byte.
  testing::write_file(path, "{\"sb-a\":{\"encrypted\":false,\"value\":\"\xff\"}}");
  EXPECT_EQ(loaded().problem, "not UTF-8 text");

  std::filesystem::remove(path);
  // A directory can be opened read-only, so this gets past the open and is refused by the file
  // type check.
  std::filesystem::create_directory(path);
  EXPECT_EQ(loaded().problem, "not a regular file") << "a directory";

  std::filesystem::remove(path);
  testing::write_file(path, R"({"sb-a":{"encrypted":false,"value":"v"}})");
  EXPECT_EQ(loaded().entries, (StoreEntries{{"sb-a", {false, "v"}}}));

  // This comes last because the path stays unreadable for the rest of the test.
  std::filesystem::permissions(path, std::filesystem::perms::none);
  if (::geteuid() != 0) {  // root reads it anyway
    EXPECT_EQ(loaded().problem, "cannot open it: Permission denied");
  }
}

TEST(StoreFile, SetsAnUnreadableFileAsideUnderItsNameAndTheTime) {
  testing::TempDir dir;
  const auto path = dir.path() / "supabase-auth.json";
  testing::write_file(path, "garbage");
  // Hour, minute and second have one digit each, which shows the zero padding: 8, 5 and 9 have to
  // become 080509.
  const auto at = std::chrono::sys_days(std::chrono::year(2026) / 12 / 15) + std::chrono::hours(8) +
                  std::chrono::minutes(5) + std::chrono::seconds(9);
  const auto aside = set_store_file_aside(path, at);
  // Has to be an ASSERT, since the next line dereferences moved_to.
  ASSERT_EQ(aside.moved_to, dir.path() / "supabase-auth.json.unreadable-20261215T080509Z") << aside.error;
  EXPECT_EQ(testing::read_file(*aside.moved_to), "garbage");
  EXPECT_FALSE(std::filesystem::exists(path));

  // The first call moved the file away, so the same call now meets a missing source and has to
  // report that in error.
  const auto missing = set_store_file_aside(path, at);
  EXPECT_EQ(missing.moved_to, std::nullopt);
  EXPECT_THAT(missing.error, ::testing::StartsWith("cannot move " + path.string() + " aside: "));
}

}  // namespace
}  // namespace velka
