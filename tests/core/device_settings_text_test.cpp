// "rtqdev.ini" as Hardware calibration shows and saves it: the encodings, the line ends
// kept, and the 2000 characters of the dialog's buffer.

#include "device/device_settings_text.h"

#include <gtest/gtest.h>

#include <string>

namespace marvane {
namespace {

std::string Saved(const DeviceSettingsText& file, std::string_view edited) {
  const EncodedSettings encoded = EncodeDeviceSettings(file, edited);
  EXPECT_TRUE(encoded.bytes) << "line " << encoded.badLine;
  return encoded.bytes.value_or("");
}

TEST(DeviceSettingsText, LinesAreJoinedWithCrLfAndALastLineKeepsHavingNoEnd) {
  const DeviceSettingsText file = DecodeDeviceSettings("[line]\ndelay = 3\nstages = 4");
  EXPECT_EQ(file.shown, "[line]\r\ndelay = 3\r\nstages = 4");
  EXPECT_EQ(file.encoding, TextEncoding::Utf8);
  EXPECT_EQ(file.lineEnd, "\n");
  EXPECT_FALSE(file.cut);
  ASSERT_EQ(file.lines.size(), 3u);
  EXPECT_EQ(file.lines[2].text, "stages = 4");
  EXPECT_EQ(file.lines[2].end, "");
}

TEST(DeviceSettingsText, AnUnchangedTextIsWrittenBackByteForByte) {
  const std::string files[] = {
      "",
      "[sample]\r\nvalve = 2\r\n",
      "[sample]\nvalve = 2\n",
      "[sample]\rvalve = 2\r",
      "a\r\nb\nc\rd",                             // every kind of line end, and none at the end
      "\r\n\r\n\n\n",                             // empty lines only
      "e0 = 354.96 \xB5V\r\n",                    // Latin-1
      "e0 = 354.96 \xC2\xB5V\n; \xE2\x82\xAC\n",  // UTF-8
      std::string("a\0b\r\n", 5),                 // a NUL is a character like others
  };
  for (const std::string& bytes : files) {
    const DeviceSettingsText file = DecodeDeviceSettings(bytes);
    EXPECT_FALSE(file.cut);
    EXPECT_EQ(Saved(file, file.shown), bytes);
  }
}

TEST(DeviceSettingsText, UtfEightWhereValidElseLatinOne) {
  struct Case {
    std::string bytes, shown;
    TextEncoding encoding;
  };
  const Case cases[] = {
      {"slope = 59.16", "slope = 59.16", TextEncoding::Utf8},
      {"t = 25 \xC2\xB0"
       "C",
       "t = 25 \xC2\xB0"
       "C",
       TextEncoding::Utf8},
      {"t = 25 \xB0"
       "C",
       "t = 25 \xC2\xB0"
       "C",
       TextEncoding::Latin1},                                                    // a lone Latin-1 byte
      {"\xC2\xB0\n\xB0", "\xC3\x82\xC2\xB0\r\n\xC2\xB0", TextEncoding::Latin1},  // one bad byte makes all Latin-1
      {"\xC0\x80", "\xC3\x80\xC2\x80", TextEncoding::Latin1},                    // overlong NUL
      {"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xC2\x80", TextEncoding::Latin1},        // a surrogate
      {"\xE2\x82", "\xC3\xA2\xC2\x82", TextEncoding::Latin1},                    // cut at the end
  };
  for (const Case& c : cases) {
    const DeviceSettingsText file = DecodeDeviceSettings(c.bytes);
    EXPECT_EQ(file.shown, c.shown) << c.bytes;
    EXPECT_EQ(file.encoding, c.encoding) << c.bytes;
  }
}

TEST(DeviceSettingsText, EditsAreStoredInTheEncodingOfTheFile) {
  const DeviceSettingsText latin1 = DecodeDeviceSettings("unit = \xB5V\r\n");
  EXPECT_EQ(Saved(latin1, "unit = \xC2\xB5V\r\nnote = \xC3\xA9t\xC3\xA9\r\n"), "unit = \xB5V\r\nnote = \xE9t\xE9\r\n");
  // The euro sign is not in Latin-1: the second line cannot be stored.
  const EncodedSettings euro = EncodeDeviceSettings(latin1, "unit = \xC2\xB5V\r\nprice = 5 \xE2\x82\xAC\r\n");
  EXPECT_FALSE(euro.bytes);
  EXPECT_EQ(euro.badLine, 2u);

  const DeviceSettingsText utf8 = DecodeDeviceSettings("unit = mV\n");
  EXPECT_EQ(Saved(utf8, "unit = mV\r\nprice = 5 \xE2\x82\xAC\r\n"), "unit = mV\nprice = 5 \xE2\x82\xAC\n");
  const EncodedSettings broken = EncodeDeviceSettings(utf8, "a\r\nb\xFF\r\n");
  EXPECT_FALSE(broken.bytes);
  EXPECT_EQ(broken.badLine, 2u);
}

TEST(DeviceSettingsText, LinesLeftAloneKeepTheirLineEnds) {
  // The file's own line end is that of its first line: LF here.
  const DeviceSettingsText file = DecodeDeviceSettings("a\nb\r\nc\r\nd\n");
  ASSERT_EQ(file.shown, "a\r\nb\r\nc\r\nd\r\n");
  struct Case {
    const char* edited;
    const char* saved;
  };
  const Case cases[] = {
      {"a\r\nb\r\nX\r\nd\r\n", "a\nb\r\nX\nd\n"},                // c changed: only its end becomes LF
      {"a\r\nb\r\nnew\r\nc\r\nd\r\n", "a\nb\r\nnew\nc\r\nd\n"},  // a line inserted
      {"a\r\nc\r\nd\r\n", "a\nc\r\nd\n"},                        // b deleted
      {"a\r\nb\r\nc\r\nd", "a\nb\r\nc\r\nd"},                    // the last line end removed
      {"A\r\nb\r\nc\r\nD\r\n", "A\nb\nc\nD\n"},                  // first and last changed
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Saved(file, c.edited), c.saved) << c.edited;

  // A line added after a last line that had no end gives that line the file's line end.
  const DeviceSettingsText open = DecodeDeviceSettings("a\r\nb");
  EXPECT_EQ(Saved(open, "a\r\nb\r\nc"), "a\r\nb\r\nc");
  EXPECT_EQ(Saved(DecodeDeviceSettings("x"), "x\r\ny\r\n"), "x\r\ny\r\n");  // no line end in the file: CR LF
}

TEST(DeviceSettingsText, LineBreaksCountAsTwoCharacters) {
  EXPECT_EQ(DeviceSettingsTextLength(""), 0u);
  EXPECT_EQ(DeviceSettingsTextLength("a\r\nb\nc\rd"), 10u);
  EXPECT_EQ(DeviceSettingsTextLength("\xC2\xB5V\r\n"), 4u);  // µ is one character
}

// 40 lines of 48 characters with their CR LF are exactly the 2000 characters of the buffer.
std::string Lines(int count, const char* end) {
  std::string text;
  for (int i = 0; i < count; ++i) text += std::string(48, static_cast<char>('a' + i % 26)) + end;
  return text;
}

TEST(DeviceSettingsText, AtMostTwoThousandCharactersAreShown) {
  const DeviceSettingsText exact = DecodeDeviceSettings(Lines(40, "\r\n"));
  EXPECT_FALSE(exact.cut);
  EXPECT_EQ(exact.shown, Lines(40, "\r\n"));

  // One character more, on a line of its own without an end.
  const DeviceSettingsText over = DecodeDeviceSettings(Lines(40, "\r\n") + "x");
  EXPECT_TRUE(over.cut);
  EXPECT_EQ(over.shown, Lines(40, "\r\n"));
  EXPECT_EQ(over.lines.size(), 40u);

  // LF line ends count as the CR LF the buffer holds: 1960 bytes fill it.
  EXPECT_FALSE(DecodeDeviceSettings(Lines(40, "\n")).cut);
  const DeviceSettingsText lf = DecodeDeviceSettings(Lines(40, "\n") + "\n");
  EXPECT_TRUE(lf.cut);
  EXPECT_EQ(lf.shown, Lines(40, "\r\n"));

  // A line longer than the buffer is cut after 2000 characters.
  const DeviceSettingsText wide = DecodeDeviceSettings(std::string(2500, 'w') + "\r\nnext\r\n");
  EXPECT_TRUE(wide.cut);
  EXPECT_EQ(wide.shown, std::string(2000, 'w'));

  // Never inside a line break: 1999 characters leave no room for CR LF.
  const DeviceSettingsText broken = DecodeDeviceSettings(std::string(1999, 'b') + "\r\nnext");
  EXPECT_TRUE(broken.cut);
  EXPECT_EQ(broken.shown, std::string(1999, 'b'));

  // Characters, not bytes: 2000 times µ (4000 bytes) fit, one more does not.
  std::string micro;
  for (int i = 0; i < 2000; ++i) micro += "\xC2\xB5";
  EXPECT_FALSE(DecodeDeviceSettings(micro).cut);
  const DeviceSettingsText more = DecodeDeviceSettings(micro + "\xC2\xB5");
  EXPECT_TRUE(more.cut);
  EXPECT_EQ(more.shown, micro);
  // The same bytes read as Latin-1 (one bad byte at the end) are twice as many characters.
  const DeviceSettingsText latin1 = DecodeDeviceSettings(micro + "\xFF");
  EXPECT_TRUE(latin1.cut);
  EXPECT_EQ(DeviceSettingsTextLength(latin1.shown), 2000u);
}

TEST(DeviceSettingsText, SavingACutFileWritesWhatWasShown) {
  const DeviceSettingsText wide = DecodeDeviceSettings(std::string(2500, 'w') + "\n");
  EXPECT_EQ(Saved(wide, wide.shown), std::string(2000, 'w'));
  const DeviceSettingsText over = DecodeDeviceSettings(Lines(41, "\n"));
  EXPECT_EQ(Saved(over, over.shown), Lines(40, "\n"));
}

}  // namespace
}  // namespace marvane
