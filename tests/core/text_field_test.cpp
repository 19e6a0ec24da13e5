#include <gtest/gtest.h>

#include <string>

#include "common/latin1.h"
#include "common/le.h"

namespace marvane {
namespace {

// UTF-8 in, Latin-1 stored, the same UTF-8 out; what Latin-1 cannot hold, and what is
// not UTF-8, is refused and leaves the field as it was.
TEST(TextField, ConversionTable) {
  struct Case {
    const char* name;
    std::string utf8;
    bool taken;
    std::string stored;  // Latin-1 bytes when taken
  };
  const Case cases[] = {
      {"ASCII", "Standard 1 V", true, "Standard 1 V"},
      {"empty", "", true, ""},
      {"e acute", "Caf\xC3\xA9", true, "Caf\xE9"},
      {"sharp s", "Me\xC3\x9F.wvd", true, "Me\xDF.wvd"},
      {"micro sign", "50 \xC2\xB5L", true, "50 \xB5L"},
      {"umlauts", "\xC3\xA4\xC3\xB6\xC3\xBC", true, "\xE4\xF6\xFC"},
      {"first above ASCII", "\xC2\x80", true, "\x80"},
      {"last of Latin-1", "\xC3\xBF", true, "\xFF"},
      {"omega", "Messung_\xCE\xA9", false, ""},
      {"euro sign", "5 \xE2\x82\xAC", false, ""},
      {"four-byte character", "\xF0\x9F\x98\x80", false, ""},
      {"a Latin-1 byte, not UTF-8", "Caf\xE9", false, ""},
      {"lone continuation byte", "\x80", false, ""},
      {"cut after the lead byte", "Caf\xC3", false, ""},
      {"lead byte without continuation", "\xC3(", false, ""},
      {"overlong NUL", "\xC0\x80", false, ""},
      {"overlong A", "\xC1\x81", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TextField<21> field;
    field.setRaw("before");
    EXPECT_EQ(field.set(c.utf8), c.taken);
    if (c.taken) {
      EXPECT_EQ(field.raw(), c.stored);
      EXPECT_EQ(field.str(), c.utf8);
    } else {
      EXPECT_EQ(field.raw(), "before");
    }
  }
}

// A cut to the field's length counts characters, never bytes of UTF-8: five two-byte
// characters fill a field of five, whole.
TEST(TextField, CutAtTheLengthKeepsWholeCharacters) {
  TextField<6> field;
  EXPECT_TRUE(field.set("\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9!"));  // äöüßé!
  EXPECT_EQ(field.raw(), "\xE4\xF6\xFC\xDF\xE9");
  EXPECT_EQ(field.str(), "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F\xC3\xA9");
  EXPECT_EQ(field.bytes[5], '\0');

  // A shorter text leaves what stands after its terminator.
  EXPECT_TRUE(field.set("\xC2\xB5"));
  const std::array<char, 6> expected = {'\xB5', '\0', '\xFC', '\xDF', '\xE9', '\0'};
  EXPECT_EQ(field.bytes, expected);
}

// The raw view gives and takes the stored bytes as they are, for the file formats.
TEST(TextField, RawBytes) {
  TextField<4> field;
  field.setRaw("\xE9\x01\xFFxyz");
  EXPECT_EQ(field.raw(), "\xE9\x01\xFF");
  EXPECT_EQ(field.str(), "\xC3\xA9\x01\xC3\xBF");
  field.bytes = {'a', 'b', 'c', 'd'};  // no terminator at all, as a file may hold
  EXPECT_EQ(field.raw(), "abcd");
}

// Every Latin-1 character goes to UTF-8 and back unchanged.
TEST(TextField, EveryLatin1CharacterRoundTrips) {
  for (int byte = 1; byte < 256; ++byte) {
    const std::string latin1(1, static_cast<char>(byte));
    const std::string utf8 = Latin1ToUtf8(latin1);
    EXPECT_EQ(utf8.size(), byte < 0x80 ? 1u : 2u) << byte;
    EXPECT_EQ(Utf8ToLatin1(utf8), latin1) << byte;
  }
}

TEST(TextEncoding, WellFormedUtf8) {
  struct Case {
    const char* bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ASCII", true},
      {"\xC2\x80 \xDF\xBF", true},                  // the two-byte range
      {"\xE0\xA0\x80 \xEF\xBF\xBF", true},          // U+0800 and U+FFFF
      {"\xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", true},  // U+10000 and U+10FFFF
      {"\x80", false},                              // a continuation byte alone
      {"\xC1\xBF", false},                          // overlong U+007F
      {"\xE0\x9F\xBF", false},                      // overlong U+07FF
      {"\xF0\x8F\xBF\xBF", false},                  // overlong U+FFFF
      {"\xED\xA0\x80", false},                      // the surrogate U+D800
      {"\xF4\x90\x80\x80", false},                  // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xE2\x82", false},      // cut short
      {"\xE2\x28\xAC", false},  // a second byte that continues nothing
      {"\xB5V", false},         // Latin-1
  };
  for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(TextEncoding, BytesAreShownAsUtf8WhereValidElseAsLatin1) {
  EXPECT_EQ(TextOfBytes("\xC2\xB5V"), "\xC2\xB5V");
  EXPECT_EQ(TextOfBytes("\xB5V"), "\xC2\xB5V");
  EXPECT_EQ(TextOfBytes("\xC2\xB5\xB5"), "\xC3\x82\xC2\xB5\xC2\xB5");
}

TEST(TextEncoding, PrefixCountsCharacters) {
  EXPECT_EQ(Utf8Prefix("abc", 2), "ab");
  EXPECT_EQ(Utf8Prefix("abc", 5), "abc");
  EXPECT_EQ(Utf8Prefix("\xC2\xB5\xE2\x82\xAC"
                       "x",
                       2),
            "\xC2\xB5\xE2\x82\xAC");
  EXPECT_EQ(Utf8Prefix("\xC2\xB5", 0), "");
}

// The first character Latin-1 cannot hold, as the operator is to be told it.
TEST(TextEncoding, TheFirstCharacterOutsideLatin1IsNamed) {
  struct Case {
    const char* text;
    std::optional<std::string> first;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"Standard", std::nullopt},
      {"Meß é ÿ", std::nullopt},
      {"Mešanje č", "š"},
      {"ab€", "€"},
      {"x\xF0\x9F\x98\x80y", "\xF0\x9F\x98\x80"},  // outside the BMP
      {"cut \xC3", "\\xC3"},                       // not UTF-8: the byte
      {"\xE9t\xE9", "\\xE9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(FirstCharacterOutsideLatin1(c.text), c.first);
  }
}

}  // namespace
}  // namespace marvane
