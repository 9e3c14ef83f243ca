// End-to-end runs of vorten in a scratch directory: every byte of
// "VORTEN.TRF", standard output and standard error, and the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "records/run_frame.hpp"
#include "tests/support/run_program.hpp"

namespace {

using testsupport::crlf_lines;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;

// Line breaks stand before the text here, so a run that stops after the notice still ends in CR
// LF. Output is compared byte for byte, which makes the leading blanks part of the expectation.
const std::string kNotice =
    "\r\n\r\n"
    "\r\n             SE ESTA CALCULANDO LA FUNCION"
    "\r\n               DE TRANSFERENCIA DEL SUELO"
    "\r\n"
    "\r\n                CUANDO TERMINE EL CALCULO"
    "\r\n              CIERRE LA VENTANA DOS Window"
    "\r\n\r\n\r\n";
// Standard output of a run that ends normally, and of one that ends in a report.
const std::string kNormalOut = kNotice + "\r\nStop - Program terminated.\r\n\r\n";
// A run ending in a report prints one more CR LF after the notice and never the "Stop - " text;
// the report itself goes to standard error.
const std::string kFailedOut = kNotice + "\r\n";

const std::string kOldOutput = "old transfer file\r\n";

std::string line(const std::string& text) { return text + "\r\n"; }

// Builds the header record: three right-aligned fields of 10 columns, 30 in all. The frequency is
// passed as text so a test can choose its form, such as ".000" or "1000000.". The width is a
// minimum, so a text longer than 10 characters would shift the fields after it.
std::string header(const std::string& max_frequency, int frequency_count, int layer_count) {
  char text[64];
  std::snprintf(text, sizeof text, "%10s%10d%10d", max_frequency.c_str(), frequency_count, layer_count);
  return line(text);
}

// Builds a layer record of four 10-column fields, 40 columns plus CR LF. Values stay text because
// their form matters to the reader: "180000" without a point reads as 180.000.
std::string layer(const std::string& velocity, const std::string& unit_weight, const std::string& thickness,
                  const std::string& damping) {
  char text[64];
  std::snprintf(text, sizeof text, "%10s%10s%10s%10s", velocity.c_str(), unit_weight.c_str(),
                thickness.c_str(), damping.c_str());
  return line(text);
}

// The layers of the worked example: two soil layers on the half-space.
const std::string kSoil1 = layer("180.000", "17.500", "6.000", "5.000");
const std::string kSoil2 = layer("300.000", "19.000", "10.000", "3.000");
const std::string kHalfSpace = layer("800.000", "22.000", "0.000", "2.000");
const std::string kWorkedExample = header("25.000", 1024, 3) + kSoil1 + kSoil2 + kHalfSpace;

// A count of zero or less gives an empty text.
std::string repeat(const std::string& text, int count) {
  std::string all;
  for (int k = 0; k < count; ++k) all += text;
  return all;
}

// The report of error_stop for a file operation or an index test.
std::string file_report(int position, calc::RunErrorCode code, const std::string& operation) {
  // The fixed part stays well under 64 characters for the positions and codes used here; the
  // operation is appended outside the buffer. The message comes from calc::error_message, so these
  // tests pin the position, code and operation but not the wording of the message.
  char head[64];
  std::snprintf(head, sizeof head, "\r\nvorten(%d) : run-time error F%d", position, static_cast<int>(code));
  return head + operation + "\r\n- " + std::string(calc::error_message(code)) + "\r\n";
}
std::string index_report(int position) {
  // An index report has ": $DEBUG" where a file report names its operation and file.
  return file_report(position, calc::RunErrorCode::F6096, ": $DEBUG");
}
std::string math_report(int position, const std::string& code_and_text) {
  // The caller spells out code and text in full, for example "M6201: MATH\r\n- sqrt: DOMAIN
  // error", so unlike in file_report the wording is pinned here.
  return "\r\nvorten(" + std::to_string(position) + ") : run-time error " + code_and_text + "\r\n";
}

struct Outcome {
  RunResult result;
  std::string transfer;  // "VORTEN.TRF" afterwards ("<none>" when missing)
};

// Runs the program on a fresh directory, so no test sees the files of another. A null old_transfer
// means that no "VORTEN.TRF" exists beforehand. The transfer file is read back before the function
// returns because the scratch directory object ends with it.
Outcome run_vorten(const std::string& profile, const std::string* old_transfer = nullptr,
                   const RunOptions& options = {}) {
  ScratchDir dir;
  dir.write("VORTEN.DAT", profile);
  if (old_transfer != nullptr) dir.write("VORTEN.TRF", *old_transfer);
  Outcome run;
  run.result = testsupport::run_program(VORTEN_EXE, dir, options);
  run.transfer = dir.exists("VORTEN.TRF") ? dir.read("VORTEN.TRF") : "<none>";
  return run;
}

// Uses EXPECT rather than ASSERT, so one failed run shows all the differences in status, output
// and error text. The caller continues either way and must guard its own record indexing.
void expect_normal_end(const Outcome& run) {
  EXPECT_EQ(run.result.exit_status, 0);
  EXPECT_EQ(run.result.out, kNormalOut);
  EXPECT_EQ(run.result.err, "");
}

// Leaves the transfer file to the caller, since its expected content depends on whether a record
// was written before the failure.
void expect_failure(const Outcome& run, int exit_status, const std::string& err) {
  EXPECT_EQ(run.result.exit_status, exit_status);
  EXPECT_EQ(run.result.out, kFailedOut);
  EXPECT_EQ(run.result.err, err);
}

// Runs the program on first use and keeps the result for later comparisons in the same process.
// The end of that run is not checked here; the WorkedExample test does that for the same profile.
const std::string& worked_example_output() {
  static const std::string output = run_vorten(kWorkedExample).transfer;
  return output;
}

// Record index i belongs to frequency (i + 1) * 25 / 1024, so records[40] is at about 1.001 and
// records[1023] at exactly 25. The size assertion must come first because the indexing below
// relies on it.
TEST(VortenRun, WorkedExample) {
  Outcome run = run_vorten(kWorkedExample);
  expect_normal_end(run);
  std::vector<std::string> records = crlf_lines(run.transfer);
  ASSERT_EQ(records.size(), 1024u);
  EXPECT_EQ(run.transfer.size(), 1024u * 22u);  // 20 characters and CR LF each
  EXPECT_EQ(records[40], "    1.0629    -.1142");
  EXPECT_EQ(records[199], "    3.2301   -2.0618");
  EXPECT_EQ(records[1023], "    1.6840    2.0254");
}

// Ties the example file to the constant, so the numbers checked above hold for that file too.
// Binary mode keeps the CR LF bytes; a file that cannot be opened yields an empty text and fails
// the comparison.
TEST(VortenRun, BundledExampleIsTheWorkedExample) {
  std::ifstream in(VORTEN_EXAMPLE, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), kWorkedExample);
}

// A case with a closed solution. The layer resonates at odd multiples of 200 / (4 * 10) = 5, and
// the last frequency, 25, is the fifth multiple. Without damping the amplitude there is the
// impedance ratio (1000 * 22) / (200 * 18) = 6.1111 and the phase is -pi/2. The first frequency,
// about 0.024, lies far below resonance, hence 1.0000.
TEST(VortenRun, SingleLayerResonance) {
  Outcome run = run_vorten(header("25.000", 1024, 2) + layer("200.000", "18.000", "10.000", "0.000") +
                           layer("1000.000", "22.000", "0.000", "0.000"));
  expect_normal_end(run);
  std::vector<std::string> records = crlf_lines(run.transfer);
  ASSERT_EQ(records.size(), 1024u);
  EXPECT_EQ(records[0].substr(0, 10), "    1.0000");
  EXPECT_EQ(records[1023], "    6.1111   -1.5708");
}

// Profiles without a soil layer: the amplitude 1.0 alone for every frequency,
// and no LayerRecord read when there is no layer at all.
TEST(VortenRun, ProfileWithoutSoilLayers) {
  struct Case {
    int layer_count;
    std::string layers;
  };
  // With a count of 0 or -2 the file ends after the header, so an attempt to read a layer would
  // end in the end-of-file report instead of a normal end. These records have one field of 10
  // characters, not two.
  for (const Case& c : {Case{1, kHalfSpace}, Case{0, ""}, Case{-2, ""}}) {
    Outcome run = run_vorten(header("25.000", 3, c.layer_count) + c.layers);
    expect_normal_end(run);
    EXPECT_EQ(run.transfer, repeat("    1.0000\r\n", 3)) << "layer_count " << c.layer_count;
  }
}

// Forms of the profile that read as the worked example.
TEST(VortenRun, ProfileFormsThatReadAlike) {
  struct Case {
    const char* what;
    std::string profile;
  };
  // The reader takes 30 columns of the header, 40 of each layer and as many layers as the header
  // counts. The variants change what lies outside those limits, the line ends, or the way a number
  // is written; 180000 gets its three decimals from the field format.
  const Case cases[] = {
      {"a value without a decimal point",
       header("25.000", 1024, 3) + layer("180000", "17.500", "6.000", "5.000") + kSoil2 + kHalfSpace},
      {"text after column 40 of a layer and column 30 of the header",
       line(header("25.000", 1024, 3).substr(0, 30) + "   250.000 header rest") +
           line(kSoil1.substr(0, 40) + "     1.000     2.000 more") + kSoil2 + kHalfSpace},
      {"a profile written for vorten2", line(header("25.000", 1024, 3).substr(0, 30) + "   250.000") +
                                            kSoil1 + kSoil2 + kHalfSpace + line("CURVES.DAT") +
                                            repeat(line("     1.000"), 1024)},
      {"bare LF line ends, no line end after the last record",
       "    25.000      1024         3\n" + kSoil1.substr(0, 40) + "\n" + kSoil2.substr(0, 40) + "\n" +
           kHalfSpace.substr(0, 40)},
  };
  // Comparing with the program's own output for the plain form shows that the forms are
  // equivalent; the numbers themselves are pinned in WorkedExample.
  for (const Case& c : cases) {
    Outcome run = run_vorten(c.profile);
    expect_normal_end(run);
    EXPECT_EQ(run.transfer, worked_example_output()) << c.what;
  }
}

TEST(VortenRun, LayerWithThreeValuesHasNoDamping) {
  // These lines stop after column 30, so the fourth field is absent and must read as zero.
  std::string three_values = header("25.000", 64, 2) + line("   180.000    17.500     6.000") +
                             line("   800.000    22.000     0.000");
  std::string zero_damping = header("25.000", 64, 2) + layer("180.000", "17.500", "6.000", "0.000") +
                             layer("800.000", "22.000", "0.000", "0.000");
  Outcome run = run_vorten(three_values);
  expect_normal_end(run);
  // Makes sure the comparison below is not between two empty files.
  EXPECT_EQ(crlf_lines(run.transfer).size(), 64u);
  EXPECT_EQ(run.transfer, run_vorten(zero_damping).transfer);
}

TEST(VortenRun, NegativeFrequencyCountWritesNothing) {
  Outcome created = run_vorten(header("25.000", -5, 3) + kSoil1 + kSoil2 + kHalfSpace);
  expect_normal_end(created);
  EXPECT_EQ(created.transfer, "");
  // An existing file is emptied only by a first record, which never comes.
  Outcome kept = run_vorten(header("25.000", -5, 1) + kHalfSpace, &kOldOutput);
  expect_normal_end(kept);
  EXPECT_EQ(kept.transfer, kOldOutput);
}

TEST(VortenRun, TwentyLayersRun) {
  std::string profile = header("25.000", 128, 20);
  // Nineteen soil layers, with velocities from 150 to 510, and the half-space make 20, the largest
  // count that runs; 21 ends in an index report, as FailuresBeforeAnyRecord shows.
  for (int k = 0; k < 19; ++k)
    profile += layer(std::to_string(150 + 20 * k) + ".000", "18.000", "2.500", "4.000");
  profile += kHalfSpace;
  Outcome run = run_vorten(profile);
  expect_normal_end(run);
  std::vector<std::string> records = crlf_lines(run.transfer);
  ASSERT_EQ(records.size(), 128u);
  for (const std::string& record : records) EXPECT_EQ(record.size(), 20u);
}

// The largest frequency count that runs to a normal end; FrequencyCountAboveCapacity covers 40001.
// The last frequency is again max_frequency, so the last record must match that of the worked
// example despite the different step.
TEST(VortenRun, FortyThousandFrequencies) {
  Outcome run = run_vorten(header("25.000", 40000, 3) + kSoil1 + kSoil2 + kHalfSpace);
  expect_normal_end(run);
  EXPECT_EQ(run.transfer.size(), 40000u * 22u);
  EXPECT_EQ(crlf_lines(run.transfer).back(), "    1.6840    2.0254");  // 25.0 again
}

// --- Failures: the report, the exit status and what "VORTEN.TRF" holds. ---

TEST(VortenFailure, ProfileMissing) {
  // Runs once without and once with an earlier transfer file. run_vorten cannot serve here because
  // it always writes a profile.
  for (const std::string* old : {static_cast<const std::string*>(nullptr), &kOldOutput}) {
    ScratchDir dir;
    if (old != nullptr) dir.write("VORTEN.TRF", *old);
    Outcome run{testsupport::run_program(VORTEN_EXE, dir), ""};
    expect_failure(run, 1, file_report(2, calc::RunErrorCode::F6416, ": OPEN(VORTEN.DAT)"));
    // The failed opening of the profile must neither create a transfer file nor empty an existing
    // one.
    EXPECT_EQ(dir.exists("VORTEN.TRF"), old != nullptr);  // not opened
    if (old != nullptr) {
      EXPECT_EQ(dir.read("VORTEN.TRF"), *old);
    }
  }
}

// An existing "VORTEN.TRF" that refuses access (the run is unprivileged): with no
// access at all the opening fails; a read-only one is opened for reading only
// and its first write is refused. Its content stays in both cases.
TEST(VortenFailure, TransferFileRefusesAccess) {
  struct Case {
    mode_t mode;
    std::string err;
  };
  const Case cases[] = {
      {0, file_report(3, calc::RunErrorCode::F6414, ": OPEN(VORTEN.TRF)")},
      {0444, file_report(12, calc::RunErrorCode::F6421, ": WRITE(VORTEN.TRF)")},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("VORTEN.DAT", kWorkedExample);
    dir.write("VORTEN.TRF", kOldOutput);
    // The mode is changed after the file is written, since the test itself could otherwise be
    // refused.
    ASSERT_EQ(chmod(dir.file("VORTEN.TRF").c_str(), c.mode), 0);
    RunOptions options;
    // Root bypasses permission bits, so without this both cases would run to a normal end when the
    // tests run as root.
    options.unprivileged = true;
    Outcome run{testsupport::run_program(VORTEN_EXE, dir, options), ""};
    expect_failure(run, 1, c.err);
    EXPECT_EQ(dir.read("VORTEN.TRF"), kOldOutput) << "mode " << c.mode;
  }
}

// Failures before the first record: an existing "VORTEN.TRF" keeps its content.
TEST(VortenFailure, FailuresBeforeAnyRecord) {
  using calc::RunErrorCode;
  struct Case {
    const char* what;
    std::string profile;
    int exit_status;
    std::string err;
  };
  const std::string grid = header("25.000", 1024, 3);
  // The position tells the stages apart: 4 reads the header, 5 checks the layer index, 6 reads a
  // layer and 8 divides by the frequency count. There 25 / 0 is a division by zero with status
  // 131, while 0 / 0 is invalid with status 129. The 21-layer profile holds 25 layer lines, so the
  // index check is met and not the end of the file.
  const Case cases[] = {
      {"malformed header", line("    25.0x0      1024         3") + kSoil1 + kSoil2 + kHalfSpace, 1,
       file_report(4, RunErrorCode::F6103, ": READ(VORTEN.DAT)")},
      {"integer field with a decimal point",
       line("    25.000    1024.0         3") + kSoil1 + kSoil2 + kHalfSpace, 1,
       file_report(4, RunErrorCode::F6101, ": READ(VORTEN.DAT)")},
      {"malformed layer", grid + kSoil1 + layer("300.000", "..5", "10.000", "3.000") + kHalfSpace, 1,
       file_report(6, RunErrorCode::F6102, ": READ(VORTEN.DAT)")},
      {"profile ends before the last LayerRecord", grid + kSoil1 + kSoil2, 1,
       file_report(6, RunErrorCode::F6501, ": READ(VORTEN.DAT)")},
      {"21 layers", header("25.000", 1024, 21) + repeat(kSoil1, 25), 1, index_report(5)},
      {"frequency_count 0", header("25.000", 0, 3) + kSoil1 + kSoil2 + kHalfSpace, 131,
       math_report(8, "M6103: MATH\r\n- floating-point error: divide by 0")},
      {"frequency_count 0 and max_frequency 0", header(".000", 0, 3) + kSoil1 + kSoil2 + kHalfSpace, 129,
       math_report(8, "M6101: MATH\r\n- floating-point error: invalid")},
      {"damping 101 in the last soil layer",
       grid + kSoil1 + layer("300.000", "19.000", "10.000", "101.000") + kHalfSpace, 1,
       math_report(104, "M6201: MATH\r\n- sqrt: DOMAIN error")},
      {"damping -101 in the half-space",
       grid + kSoil1 + kSoil2 + layer("800.000", "22.000", "0.000", "-101.000"), 1,
       math_report(104, "M6201: MATH\r\n- sqrt: DOMAIN error")},
  };
  // Passing kOldOutput makes an early truncation visible: a file emptied at opening would no
  // longer match.
  for (const Case& c : cases) {
    Outcome run = run_vorten(c.profile, &kOldOutput);
    expect_failure(run, c.exit_status, c.err);
    EXPECT_EQ(run.transfer, kOldOutput) << c.what;
  }
}

// A zero thickness, velocity or unit weight makes a 0/0 at the first frequency.
TEST(VortenFailure, ZeroLayerValuesAreInvalidOperations) {
  struct Case {
    const char* what;
    std::string layers;
    int position;  // the step of the transfer function that divides
  };
  // Each case sets one value of the worked example to zero, so the position shows which division
  // that value reaches first. The thickness of the half-space has no case, as it is zero in the
  // worked example itself.
  const Case cases[] = {
      {"thickness of a soil layer", kSoil1 + layer("300.000", "19.000", "0.000", "3.000") + kHalfSpace, 115},
      {"velocity of a soil layer", layer("0.000", "17.500", "6.000", "5.000") + kSoil2 + kHalfSpace, 111},
      {"velocity of the half-space", kSoil1 + kSoil2 + layer("0.000", "22.000", "0.000", "2.000"), 109},
      {"unit weight of a soil layer", kSoil1 + layer("300.000", "0.000", "10.000", "3.000") + kHalfSpace,
       115},
      {"unit weight of the half-space", kSoil1 + kSoil2 + layer("800.000", "0.000", "0.000", "2.000"), 120},
  };
  for (const Case& c : cases) {
    Outcome run = run_vorten(header("25.000", 1024, 3) + c.layers, &kOldOutput);
    expect_failure(run, 129, math_report(c.position, "M6101: MATH\r\n- floating-point error: invalid"));
    EXPECT_EQ(run.transfer, kOldOutput) << c.what;
  }
}

// Above 40000 frequencies the index report follows the 40000th record.
TEST(VortenFailure, FrequencyCountAboveCapacity) {
  struct Case {
    std::string profile;
    int position;
    std::string first_record;
  };
  // The two profiles meet the index check at different positions: 11 with soil layers, 9 without.
  // Their records also differ in width, 20 and 10 characters.
  const Case cases[] = {
      {header("25.000", 40001, 3) + kSoil1 + kSoil2 + kHalfSpace, 11, "    1.0000    -.0001"},
      {header("25.000", 40001, 1) + kHalfSpace, 9, "    1.0000"},
  };
  for (const Case& c : cases) {
    Outcome run = run_vorten(c.profile, &kOldOutput);
    expect_failure(run, 1, index_report(c.position));
    std::vector<std::string> records = crlf_lines(run.transfer);
    ASSERT_EQ(records.size(), 40000u);
    // Each record adds CR LF, giving 22 or 12 bytes. The exact size also shows that nothing of the
    // old file remains.
    EXPECT_EQ(run.transfer.size(), 40000u * (c.first_record.size() + 2));
    EXPECT_EQ(records[0], c.first_record);
  }
}

// A fault at a later frequency: the records of the frequencies before it stay.
TEST(VortenFailure, FaultAtALaterFrequencyKeepsTheEarlierRecords) {
  // Frequency j is 100000 * j; from j = 4 on the layer's kh exceeds 2^31.
  const std::string layers = layer("1.000", "18.000", "1000.000", "0.000") + kHalfSpace;
  // Both runs have a step of 100000 (300000 / 3 and 1000000 / 10), so their first three records
  // must agree. With velocity 1 and thickness 1000, kh is 2pi * 1000 * f: about 1.88e9 at j = 3
  // and 2.51e9 at j = 4, on either side of 2^31 = 2.147e9.
  Outcome first_three = run_vorten(header("300000.", 3, 2) + layers);
  expect_normal_end(first_three);
  // Guards the comparison at the end: three full records, 66 bytes, must exist to compare with.
  ASSERT_EQ(first_three.transfer.size(), 3u * 22u);

  Outcome run = run_vorten(header("1000000.", 10, 2) + layers, &kOldOutput);
  expect_failure(run, 1, math_report(114, "M6205: MATH\r\n- ccos: TLOSS error"));
  EXPECT_EQ(run.transfer, first_three.transfer);
}

TEST(VortenFailure, DiskFullWhileWriting) {
  RunOptions options;
  // Not a multiple of the 22-byte record: 45 records take 990 bytes, so the stored text breaks off
  // inside the 46th. Status 1 below, rather than 1000 plus a signal number, means that the program
  // reports the refused write itself.
  options.file_size_limit = 1000;
  Outcome run = run_vorten(kWorkedExample, &kOldOutput, options);
  expect_failure(run, 1, file_report(12, calc::RunErrorCode::F6422, ": WRITE(VORTEN.TRF)"));
  // What the system stored of the first buffer of records.
  EXPECT_EQ(run.transfer, worked_example_output().substr(0, 1000));
}

TEST(VortenFailure, DiskFullAtTheRunEnd) {
  // The records of a profile without soil layers are written out by the run end.
  RunOptions options;
  // The three records take 36 bytes; 15 leaves one whole record and three blanks of the second.
  options.file_size_limit = 15;
  Outcome run = run_vorten(header("25.000", 3, 1) + kHalfSpace, nullptr, options);
  // expect_failure does not fit here: the closing text is already on standard output when writing
  // out the buffered records fails, so a complete normal output goes together with status 1 and a
  // CLOSE report.
  EXPECT_EQ(run.result.exit_status, 1);
  EXPECT_EQ(run.result.out, kNormalOut);
  EXPECT_EQ(run.result.err, file_report(14, calc::RunErrorCode::F6422, ": CLOSE(VORTEN.TRF)"));
  EXPECT_EQ(run.transfer, std::string("    1.0000\r\n    1.0000\r\n    1.0000\r\n").substr(0, 15));
}

}  // namespace
