/*
 * Runs the validator over two tables, one of texts it must accept and one of texts it must refuse,
 * with cases at the edges of the ranges, such as U+D7FF and U+10FFFF.
 */
#include "velka/auth_storage/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velka {
namespace {

TEST(Utf8, AcceptsWellFormedText) {
  // The explicit length of 10 keeps the bytes after the NUL, which a bare literal would lose.
  for (const std::string& text :
       std::vector<std::string>{"", "plain", "caf\xc3\xa9", "\xe3\x81\x82", "\xf0\x9f\x98\x80", "\xf4\x8f\xbf\xbf",
                                "\xed\x9f\xbf", std::string("nul\0inside", 10)}) {
    EXPECT_TRUE(is_valid_utf8(text)) << text;
  }
}

TEST(Utf8, RefusesIllFormedText) {
  for (const char* text : {
           "\x80",              // lone continuation byte
           "\xc3",              // truncated
           "\xe3\x81",          // truncated
           "\xc0\x80",          // overlong NUL
           "\xe0\x80\xaf",      // overlong '/'
           "\xf0\x80\x80\xaf",  // overlong '/'
           "\xed\xa0\x80",      // surrogate
           "\xf4\x90\x80\x80",  // past U+10FFFF
           "\xff",              // never valid
           "a\xc3(b",           // bad continuation
       }) {
    EXPECT_FALSE(is_valid_utf8(text)) << text;
  }
}

}  // namespace
}  // namespace velka
