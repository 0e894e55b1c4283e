#include "velka/auth_storage/store_file.h"

#include <gtest/gtest.h>

#include "testing/temp_dir.h"

namespace velka {
namespace {

TEST(StoreFile, WritesCompactJsonWithEntryMembersInOrder) {
  const StoreEntries entries = {
      {"sb-a", {true, "Ym94"}},
      {"sb-b", {false, "line\n\"quoted\" caf\xc3\xa9"}},
  };
  EXPECT_EQ(serialize_store_file(entries),
            R"({"sb-a":{"encrypted":true,"value":"Ym94"},"sb-b":{"encrypted":false,"value":"line\n\"quoted\" café"}})");
  EXPECT_EQ(serialize_store_file({}), "{}");
  EXPECT_EQ(parse_store_file(serialize_store_file(entries)), entries);
}

TEST(StoreFile, ReadsEntriesInAnyMemberOrderAndIgnoresOtherMembers) {
  EXPECT_EQ(parse_store_file(R"( { "sb-a" : { "value" : "v", "note" : 1, "encrypted" : false } } )"),
            (StoreEntries{{"sb-a", {false, "v"}}}));
  EXPECT_EQ(parse_store_file("{}"), StoreEntries{});
}

TEST(StoreFile, RefusesTheWholeFileWhenAnythingIsNotAnEntry) {
  for (const char* text : {
           "",
           "[]",
           "null",
           R"({"sb-a":{"encrypted":true,"value":"x"})",            // truncated
           R"({"sb-a":{"encrypted":true,"value":"x"}} trailing)",  // trailing text
           R"({"sb-a":{"value":"x"}})",                            // no encrypted
           R"({"sb-a":{"encrypted":true}})",                       // no value
           R"({"sb-a":{"encrypted":"true","value":"x"}})",         // encrypted not boolean
           R"({"sb-a":{"encrypted":false,"value":1}})",            // value not a string
           R"({"sb-a":"x"})",                                      // entry not an object
           R"({"sb-ok":{"encrypted":false,"value":"x"},"sb-a":null})",
       }) {
    EXPECT_EQ(parse_store_file(text), std::nullopt) << text;
  }
}

TEST(StoreFile, LoadsAnEmptyStoreFromAMissingOrUnreadableFile) {
  testing::TempDir dir;
  const auto path = dir.path() / "store.json";
  EXPECT_EQ(load_store_file(path), StoreEntries{});

  testing::write_file(path, "{\"sb-a\":{\"encrypted\":false,\"value\":\"\xff\"}}");
  EXPECT_EQ(load_store_file(path), StoreEntries{}) << "not UTF-8";

  std::filesystem::remove(path);
  std::filesystem::create_directory(path);
  EXPECT_EQ(load_store_file(path), StoreEntries{}) << "a directory";

  std::filesystem::remove(path);
  testing::write_file(path, R"({"sb-a":{"encrypted":false,"value":"v"}})");
  EXPECT_EQ(load_store_file(path), (StoreEntries{{"sb-a", {false, "v"}}}));
}

}  // namespace
}  // namespace velka
