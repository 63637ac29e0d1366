// write_items, print_line_to and the closes on real files: the exact bytes,
// when the buffer reaches the file, and the channel check.
#include <gtest/gtest.h>

#include <string>

#include "base/errors.hpp"
#include "files/channels.hpp"
#include "files/file_fixture.hpp"
#include "support/drive_c.hpp"
#include "support/file_channels_probe.hpp"
#include "support/temp_dir.hpp"

namespace tvg {
namespace {

using test::error_of;
using test::file_length;
using test::read_file;
using test::TempDir;
using test::write_file;

// Each value is cast to char and appended singly, so bytes above 0x7F and zero bytes are kept at
// full length.
std::string hex_bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

// The members build on one another in declaration order: the drive maps the temporary directory,
// and the channels write through the drive. Destruction runs in reverse, so channels still open at
// the end of a test find their directory in place.
class ChannelOutput : public ::testing::Test {
 protected:
  // The host's path to the file that the tests open by its drive C name.
  std::string path() const { return dir_ / "TVG.APP"; }

  TempDir dir_;
  test::DriveC drive_{dir_.path()};
  FileChannels channels_{drive_.files};
};

TEST_F(ChannelOutput, WritesTheWorkedBytesAndOnlyAtTheClose) {
  channels_.open_for_append("TVG.APP", 1, -1);
  channels_.write_items(1, {"Courier - ", "Y"});
  channels_.write_items(1, {"Handle - ", ""});
  channels_.write_items(1, {"Postitions Applied for Y = Applying"});
  channels_.print_line_to(1, "");
  // The open has already created the file, but the 75 bytes so far fit in the 512-byte buffer, so
  // its length stays 0.
  EXPECT_EQ(file_length(path()), 0);
  channels_.close_all_files();
  const std::string expected = hex_bytes({0x22, 0x43, 0x6F, 0x75, 0x72, 0x69, 0x65, 0x72, 0x20, 0x2D, 0x20,
                                          0x22, 0x2C, 0x22, 0x59, 0x22, 0x0D, 0x0A}) +
                               hex_bytes({0x22, 0x48, 0x61, 0x6E, 0x64, 0x6C, 0x65, 0x20, 0x2D, 0x20, 0x22,
                                          0x2C, 0x22, 0x22, 0x0D, 0x0A}) +
                               "\x22"
                               "Postitions Applied for Y = Applying"
                               "\x22\x0D\x0A" +
                               hex_bytes({0x0D, 0x0A});
  EXPECT_EQ(read_file(path()), expected);
  // For the first record: 12 for the quoted "Courier - ", 1 for the comma, 3 for "Y" and 2 for the
  // line end make 18.
  EXPECT_EQ(expected.size(), 18u + 16u + 39u + 2u);
}

TEST_F(ChannelOutput, WritesTextsUnchangedWhateverBytesTheyHold) {
  channels_.open_for_append("TVG.APP", 1, -1);
  // Quotes inside an item are neither doubled nor escaped, and a comma, carriage return or end
  // mark byte passes through as it is.
  channels_.write_items(1, {"say \"hi\"", "a,b\r\x1A\xB3"});
  channels_.print_line_to(1, "\"plain\", \x1A");
  channels_.write_items(1, {"", "", ""});
  channels_.close_all_files();
  EXPECT_EQ(read_file(path()),
            "\"say \"hi\"\",\"a,b\r\x1A\xB3\"\r\n"
            "\"plain\", \x1A\r\n"
            "\"\",\"\",\"\"\r\n");
}

TEST_F(ChannelOutput, FullBuffersReachTheFileBeforeTheCloseAndTheRestAtIt) {
  write_file(path(), "OLD");
  channels_.open_for_append("TVG.APP", 1, -1);
  const std::string first(510, 'x');
  channels_.print_line_to(1, first);  // exactly 512 bytes: the buffer is full, not yet written
  EXPECT_EQ(file_length(path()), 3);
  channels_.print_line_to(1, "");  // its first byte needs room
  EXPECT_EQ(file_length(path()), 3 + 512);
  EXPECT_EQ(read_file(path()), "OLD" + first + "\r\n");
  // The buffer holds 2 bytes, so 510 of these 1002 fill it and force the second write-out; the
  // other 492 wait for the close.
  channels_.print_line_to(1, std::string(1000, 'y'));  // one more full buffer
  EXPECT_EQ(file_length(path()), 3 + 1024);
  channels_.close_all_files();
  EXPECT_EQ(read_file(path()), "OLD" + first + "\r\n\r\n" + std::string(1000, 'y') + "\r\n");
}

TEST_F(ChannelOutput, ARecordLengthSetsTheBufferSize) {
  channels_.open_for_append("TVG.APP", 1, 10);
  // With a 10-byte buffer, two full ones go out and the last 7 bytes stay until the close.
  channels_.print_line_to(1, std::string(25, 'z'));  // 27 bytes
  EXPECT_EQ(file_length(path()), 20);
  channels_.close_all_files();
  EXPECT_EQ(read_file(path()), std::string(25, 'z') + "\r\n");

  channels_.open_for_append("B.APP", 2, 32767);
  // 40002 bytes with the line end: one buffer of 32767 is written, and 7235 remain for the close.
  channels_.print_line_to(2, std::string(40000, 'w'));
  EXPECT_EQ(file_length(dir_ / "B.APP"), 32767);
  channels_.close_all_files();
  EXPECT_EQ(file_length(dir_ / "B.APP"), 40002);
}

TEST_F(ChannelOutput, RefusesChannelsThatAreNotOpenAndWritesNothing) {
  channels_.open_for_append("TVG.APP", 1, -1);
  // 65537 is 1 modulo 65536, so a number cut to 16 bits would wrongly reach the open channel 1.
  for (int channel : {0, -1, 2, 255, 256, 65537}) {
    EXPECT_EQ(error_of([&] { channels_.write_items(channel, {"A"}); }), 52) << channel;
    EXPECT_EQ(error_of([&] { channels_.print_line_to(channel, "A"); }), 52) << channel;
  }
  // Bytes wrongly buffered for channel 1 would show only after this close, so the file is read
  // afterwards.
  channels_.close_all_files();
  EXPECT_EQ(read_file(path()), "");
  EXPECT_EQ(error_of([&] { channels_.print_line_to(1, "A"); }), 52);  // closed
}

TEST_F(ChannelOutput, CloseAllFilesClosesEveryChannelAndFreesItsNumber) {
  channels_.open_for_append("A.APP", 1, -1);
  channels_.open_for_append("B.APP", 3, -1);
  channels_.open_for_append("C.APP", 255, -1);
  channels_.print_line_to(1, "a");
  channels_.print_line_to(3, "b");
  channels_.print_line_to(255, "c");
  EXPECT_EQ(file_length(dir_ / "A.APP"), 0);
  channels_.close_all_files();
  for (int number : {1, 3, 255}) EXPECT_FALSE(test::is_open(channels_, number)) << number;
  EXPECT_EQ(read_file(dir_ / "A.APP"), "a\r\n");
  EXPECT_EQ(read_file(dir_ / "B.APP"), "b\r\n");
  EXPECT_EQ(read_file(dir_ / "C.APP"), "c\r\n");

  channels_.close_all_files();                // nothing open: nothing happens
  channels_.open_for_append("B.APP", 3, -1);  // the number is free again
  channels_.print_line_to(3, "d");
  channels_.close_all_files();
  EXPECT_EQ(read_file(dir_ / "B.APP"), "b\r\nd\r\n");
}

TEST_F(ChannelOutput, NeverAddsAnEndMarkAndNeverShortensTheFile) {
  // The literal is split because a hex escape takes in every hex digit after it, and the digits
  // would otherwise join the \x1A.
  write_file(path(),
             "keep\x1A"
             "0123456789");
  channels_.open_for_append("TVG.APP", 1, -1);
  channels_.close_all_files();
  EXPECT_EQ(read_file(path()),
            "keep\x1A"
            "0123456789");
}

TEST_F(ChannelOutput, AChannelLeftOpenAtDestructionLeavesNoPartOfItsOutput) {
  write_file(path(),
             "OLD\x1A"
             "tail");
  {
    // A local object, apart from the fixture's, so that its destructor runs at the closing brace
    // and the file can be read after it.
    FileChannels channels(drive_.files);
    channels.open_for_append("TVG.APP", 1, -1);
    channels.print_line_to(1, std::string(600, 'p'));  // one write-out reached the file
    // Confirms that the old mark and tail have really been overwritten from offset 3; without
    // that, the check below would pass with nothing to undo. The 90 bytes still buffered must not
    // appear either.
    ASSERT_EQ(file_length(path()), 3 + 512);
  }
  EXPECT_EQ(read_file(path()),
            "OLD\x1A"
            "tail");
}

}  // namespace
}  // namespace tvg
