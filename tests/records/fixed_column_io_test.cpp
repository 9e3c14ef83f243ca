/*
 * Checks the reading and writing of fixed-column records by preparing files in a scratch
 * directory, opening them on numbered units and comparing the values read or the bytes left
 * behind. Reads take their fields from one line and go on to the next when a list outlasts the
 * layout, and writes follow the same pattern. Failures end the process, so those cases run in
 * death-test children that open their own files and are judged by exit status 1 and the report
 * text. Output units are closed before their files are compared, since records may still be
 * buffered.
 */
#include "records/fixed_column_io.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "records/number_fields.hpp"
#include "tests/support/in_scratch_directory.hpp"
#include "tests/support/run_program.hpp"

namespace calc {
namespace {

// Each test works in a scratch directory of its own and closes every unit.
using RecordFile = testsupport::InScratchDirectory;

const RecordLayout kHeader("(F10.3,2I10)");
const RecordLayout kLayer("(8F10.3)");
const RecordLayout kFactors("(20F8.3)");
const RecordLayout kCount("(I8)");
const RecordLayout kName("(A80)");
const RecordLayout kTransfer("(8F10.4)");
const RecordLayout kRow("(21E12.5)");
const RecordLayout kArias("(E12.5)");

TEST_F(RecordFile, ReadsFixedColumnsAndCommaSeparatedFields) {
  // The first line fills its three ten-column fields exactly. In the second, each comma ends its
  // field early, so the values need no padding.
  dir_.write("IN.DAT", "    25.000       512         3\r\n25,512,3\r\n");
  open_input_file(5, "IN.DAT");
  float f = 0;
  std::int32_t n = 0, m = 0;
  read_record(5, kHeader, f, n, m);
  EXPECT_EQ(f, 25.0f);
  EXPECT_EQ(n, 512);
  EXPECT_EQ(m, 3);
  read_record(5, kHeader, f, n, m);
  EXPECT_EQ(f, 0.025f);  // "25" has no point: three implied decimals
  EXPECT_EQ(n, 512);
  EXPECT_EQ(m, 3);
}

TEST_F(RecordFile, ReadsTheFieldsOfShortLongAndBlankLines) {
  // Four ten-column fields and forty nines make 80 columns. The nines must stay unread, because
  // the list asks for only four values.
  std::string eighty = "   180.000    17.500     6.000     5.000" + std::string(40, '9');
  dir_.write("IN.DAT", eighty + "\r\n" + "     1.000     2.00012345\r\n" + "\r\n" + "        \r\n" +
                           "1 2\tx\r\n" + "   1.5\r   2.5\r\n");
  open_input_file(5, "IN.DAT");
  float v[4] = {};
  read_record(5, kLayer, v[0], v[1], v[2], v[3]);
  EXPECT_EQ(v[0], 180.0f);
  EXPECT_EQ(v[1], 17.5f);
  EXPECT_EQ(v[2], 6.0f);
  EXPECT_EQ(v[3], 5.0f);
  read_record(5, kLayer, v[0], v[1], v[2], v[3]);
  EXPECT_EQ(v[2], 12.345f);  // columns 21-25 of a 25-character line
  EXPECT_EQ(v[3], 0.0f);     // the fourth field is empty
  std::int32_t n = 7;
  // The preset 7 shows that an empty line stores 0 rather than leaving the variable alone. The
  // next read repeats this with a line of eight blanks.
  read_record(5, kCount, n);
  EXPECT_EQ(n, 0);
  n = 7;
  read_record(5, kCount, n);
  EXPECT_EQ(n, 0);
  float x = 0;
  dir_.write("IN2.DAT", "1 2\r\n");
  open_input_file(6, "IN2.DAT");
  read_record(6, RecordLayout("(F10.0)"), x);
  EXPECT_EQ(x, 12.0f);  // blanks inside a field are dropped
  // "1 2\tx": the x makes the integer field fail; tested in the failure cases.
  RecordReader skip(5, kCount);
  // Ending the record without taking a field consumes the line, so its malformed text is never
  // converted and the next read starts on the line after it.
  skip.end();
  // A bare CR ends the fields of its line; the rest up to LF is skipped.
  read_record(5, kLayer, v[0], v[1]);
  // v[1] still held 2.0 from the second line, so the 0 below proves that the field after the CR
  // was stored as empty.
  EXPECT_EQ(v[0], 1.5f);
  EXPECT_EQ(v[1], 0.0f);
}

TEST_F(RecordFile, CopiesTextFieldsUnchangedAndBlankFilled) {
  dir_.write("IN.DAT", "  A,\tB x  \r\n" + std::string(90, 'z') + "\n");
  open_input_file(5, "IN.DAT");
  char name[80];
  // A comma or tab does not end a text field as a comma ends a numeric one. The ten characters
  // arrive as they are and 70 blanks fill the rest.
  read_record(5, kName, TextField{name, 80});
  EXPECT_EQ(std::string(name, 80), "  A,\tB x  " + std::string(70, ' '));
  read_record(5, kName, TextField{name, 80});
  EXPECT_EQ(std::string(name, 80), std::string(80, 'z'));
  // A field wider than its variable keeps the last characters.
  dir_.write("IN2.DAT", "abcdefgh\r\n");
  open_input_file(6, "IN2.DAT");
  char small[3];
  // The field takes "abcde" from the line, and the last three of those characters fit the
  // variable.
  read_record(6, RecordLayout("(A5)"), TextField{small, 3});
  EXPECT_EQ(std::string(small, 3), "cde");
}

TEST_F(RecordFile, CountedRunsRevertToTheNextLine) {
  auto field = [](const char* format, int value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return std::string(text);
  };
  // Each piece is eight columns wide, matching F8.3. The %8d pieces carry no decimal point, so
  // three implied decimals apply to them: 7 reads as 0.007.
  std::string line_of_20, line_of_10, next;
  for (int k = 1; k <= 20; ++k) line_of_20 += field("%4d.000", k);
  for (int k = 1; k <= 10; ++k) line_of_10 += field("%8d", k % 10);
  for (int k = 21; k <= 25; ++k) next += field("%7d.", k);
  dir_.write("IN.DAT", line_of_20 + "\r\n" + next + "\r\n" + line_of_10 + "\r\n" + next + "\r\n" +
                           "skipped\r\nskipped too\r\nafter\r\n");
  ASSERT_EQ(line_of_20.size(), 160u);
  open_input_file(5, "IN.DAT");
  float values[25];
  // The layout holds 20 fields, so values 21 to 25 come from the start of the following line.
  read_record(5, kFactors, CountedRun{values, 25});
  for (int k = 0; k < 25; ++k) EXPECT_EQ(values[k], static_cast<float>(k + 1)) << k;
  // This line ends after ten fields, but the run moves on only after twenty: values 11 to 20 are
  // 0, and 21 to 25 come from the next line.
  read_record(5, kFactors, CountedRun{values, 25});
  for (int k = 0; k < 10; ++k) EXPECT_EQ(values[k], static_cast<float>((k + 1) % 10) / 1000) << k;
  for (int k = 10; k < 20; ++k) EXPECT_EQ(values[k], 0.0f) << k;
  for (int k = 20; k < 25; ++k) EXPECT_EQ(values[k], static_cast<float>(k + 1)) << k;
  values[0] = 99;
  read_record(5, kFactors, CountedRun{values, 0});  // stores nothing, still consumes a line
  read_record(5, kFactors, CountedRun{values, -3});
  EXPECT_EQ(values[0], 99.0f);
  char word[5];
  // Reading "after" proves that the counts 0 and -3 consumed exactly one line each.
  read_record(5, RecordLayout("(A5)"), TextField{word, 5});
  EXPECT_EQ(std::string(word, 5), "after");
}

TEST_F(RecordFile, LineEndsAndTrailingBytesReadAlike) {
  const char* files[] = {"  1.0\r\n  2.0\r\n", "  1.0\n  2.0\n", "  1.0\r\n  2.0", "  1.0\r\n  2.0\r\n\x1a",
                         "  1.0\n  2.0\x1a\x1a\0\0"};
  // Explicit lengths are needed because the last text ends in two NUL bytes, where a length taken
  // from the C string would stop at 13.
  const std::size_t sizes[] = {14, 12, 12, 15, 15};
  for (int k = 0; k < 5; ++k) {
    dir_.write("IN.DAT", std::string(files[k], sizes[k]));
    open_input_file(5, "IN.DAT");
    float a = 0, b = 0;
    read_record(5, kArias, a);
    read_record(5, kArias, b);
    EXPECT_EQ(a, 1.0f) << k;
    EXPECT_EQ(b, 2.0f) << k;
    close_file(5);
  }
}

TEST_F(RecordFile, ReadingPastTheEndStopsTheRun) {
  dir_.write("IN.DAT", "  1.0\r\n");
  EXPECT_EXIT(
      {
        open_input_file(5, "IN.DAT");
        float a = 0;
        read_record(5, kArias, a);
        read_record(5, kArias, a);
      },
      ::testing::ExitedWithCode(1), "run-time error F6501: READ\\(IN\\.DAT\\)");
  dir_.write("EMPTY.DAT", "");
  // With no record at all, even the first read meets the end of the file.
  EXPECT_EXIT(
      {
        open_input_file(5, "EMPTY.DAT");
        std::int32_t n = 0;
        read_record(5, kCount, n);
      },
      ::testing::ExitedWithCode(1), "F6501: READ\\(EMPTY\\.DAT\\)");
  // Ctrl-Z in the middle of a file is an ordinary character.
  dir_.write("CTRLZ.DAT", "\x1a 1.0\r\n2.0\r\n");
  // Here the Ctrl-Z belongs to the real field and makes it malformed, whereas at the end of a file
  // it is ignored.
  EXPECT_EXIT(
      {
        open_input_file(5, "CTRLZ.DAT");
        float a = 0;
        read_record(5, kArias, a);
      },
      ::testing::ExitedWithCode(1), "F6103: READ\\(CTRLZ\\.DAT\\)");
}

TEST_F(RecordFile, ReportsMalformedFieldsWithTheirCodes) {
  // In order: a letter, a decimal point in an integer field, a value above 2147483647, a second #
  // and the prefix 99 before #. All fit in twelve columns, so no failure comes from a cut field.
  const std::pair<const char*, const char*> cases[] = {
      {"1 2\tx", "F6101"}, {"12.0", "F6101"}, {"3000000000", "F6100"}, {"16#1#1", "F6302"}, {"99#1", "F6303"}};
  for (const auto& [text, code] : cases) {
    dir_.write("IN.DAT", std::string(text) + "\r\n");
    EXPECT_EXIT(
        {
          open_input_file(5, "IN.DAT");
          std::int32_t n = 0;
          read_record(5, RecordLayout("(I12)"), n);
        },
        ::testing::ExitedWithCode(1), std::string(code) + ": READ\\(IN\\.DAT\\)")
        << text;
  }
}

TEST_F(RecordFile, OutputIsCutOnlyByItsFirstRecord) {
  dir_.write("OLD.SAL", std::string(5000, 'x'));
  dir_.write("ONE.SAL", std::string(5000, 'x'));
  // Opening creates a missing file at once but leaves an existing one as it was. OLD.SAL gets no
  // record and keeps its 5000 bytes, while the first record to ONE.SAL cuts it down to 14.
  open_output_file(7, "OLD.SAL");
  open_output_file(8, "ONE.SAL");
  open_output_file(9, "NEW.SAL");
  EXPECT_TRUE(dir_.exists("NEW.SAL"));
  write_record(8, kArias, {1.0f});
  close_all_files();
  EXPECT_EQ(dir_.read("OLD.SAL"), std::string(5000, 'x'));
  EXPECT_EQ(dir_.read("ONE.SAL"), "  .10000E+01\r\n");
  EXPECT_EQ(dir_.read("NEW.SAL"), "");
}

TEST_F(RecordFile, WritesFieldsRecordsAndReversions) {
  open_output_file(6, "OUT.TRF");
  write_record(6, kTransfer, {1.0629f, -0.1142f});
  write_record(6, kTransfer, {1.0f});
  // An empty list still writes a line end, which gives the blank line in the expected text.
  write_record(6, kRow, {});
  // Two fields fill a record, so the third value starts a new line.
  write_record(6, RecordLayout("(2F10.4)"), {1.0f, 2.0f, 3.0f});
  // Fields written one at a time share a line until end() finishes it.
  RecordWriter row(6, kRow);
  row.write(1.0f);
  row.write(0.0f);
  row.end();
  close_file(6);
  EXPECT_EQ(dir_.read("OUT.TRF"),
            "    1.0629    -.1142\r\n    1.0000\r\n\r\n    1.0000    2.0000\r\n    3.0000\r\n"
            "  .10000E+01  .00000E+00\r\n");
}

TEST_F(RecordFile, LongOutputsSurviveTheBuffer) {
  open_output_file(7, "LONG.SAL");
  std::string expected;
  // A thousand records of 14 bytes make 14000 bytes. The expected text comes from the field
  // formatter itself, so this test checks that no record is lost, repeated or reordered, not how
  // numbers look.
  for (int k = 0; k < 1000; ++k) {
    write_record(7, kArias, {static_cast<float>(k)});
    char text[12];
    format_real_field(static_cast<float>(k), 'E', 12, 5, text);
    expected += std::string(text, 12) + "\r\n";
  }
  close_file(7);
  EXPECT_EQ(dir_.read("LONG.SAL"), expected);
  // A closed unit may be opened again, on another file.
  dir_.write("IN.DAT", "   7\r\n");
  open_input_file(7, "IN.DAT");
  std::int32_t n = 0;
  read_record(7, kCount, n);
  EXPECT_EQ(n, 7);
}

TEST_F(RecordFile, OpeningFailuresNameTheTrimmedFile) {
  // The blanks around the name are dropped before the report prints it.
  EXPECT_EXIT(open_input_file(5, "  NOFILE.DAT  "), ::testing::ExitedWithCode(1),
              "run-time error F6416: OPEN\\(NOFILE\\.DAT\\)\r\n- ");
  EXPECT_EXIT(open_output_file(5, "NODIR/OUT.SAL"), ::testing::ExitedWithCode(1), "F6416: OPEN\\(NODIR/OUT\\.SAL\\)");
  // A directory exists but cannot be read as a file, and it gets a different code from a missing
  // name.
  mkdir(dir_.file("SUB").c_str(), 0777);
  EXPECT_EXIT(open_input_file(5, "SUB"), ::testing::ExitedWithCode(1), "F6414: OPEN\\(SUB\\)");
  // The report names U21.SAL, so the first twenty opens succeeded and the limit is twenty open
  // units.
  EXPECT_EXIT(
      {
        for (int unit = 1; unit <= 21; ++unit) open_output_file(unit, "U" + std::to_string(unit) + ".SAL");
      },
      ::testing::ExitedWithCode(1), "F6418: OPEN\\(U21\\.SAL\\)");
}

}  // namespace
}  // namespace calc
