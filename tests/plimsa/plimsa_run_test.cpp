// End-to-end runs of plimsa in a scratch directory: console, reports, exit
// statuses and every byte of the four result files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "examples/plimsa/ground_motion.hpp"
#include "tests/plimsa/run_frame_child.hpp"
#include "tests/support/run_program.hpp"

namespace {

namespace pos = calc::plimsa_position;
using calc::RunErrorCode;
using calc::testing_support::divide_by_zero_report;
using calc::testing_support::error_report;
using calc::testing_support::index_report;
using calc::testing_support::invalid_report;
using calc::testing_support::trap_report;
using testsupport::crlf_lines;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;

// Drives the plimsa executable from outside: helpers build SDAT.DAT and ACEL.DAT as fixed-width
// text, run() starts the program in the scratch directory, and the four result files are read back
// as CRLF rows of 12-character fields. Inputs, earlier results and file modes must be in place
// before run(), because the tests judge what the program changed. Failure cases share one table
// and one checking loop, while cases that need special files, permissions or a size limit have
// tests of their own.
const std::string kNotice =
    "\r\n\r\n\r\n     SE ESTAN CALCULANDO LOS ESPECTROS INELASTICOS...\r\n\r\n"
    "              CUANDO TERMINE EL CALCULO\r\n            CIERRE LA VENTANA DOS Window\r\n\r\n\r\n";
// Printed only at a normal end. A run that fails prints the notice followed by a bare line end,
// which is how the failure tests tell the two apart.
const std::string kStop = "\r\nStop - Program terminated.\r\n\r\n";
// Listed in the order in which the program opens them and writes each period's row, so a failure
// at one file leaves the later ones untouched.
const char* const kResults[] = {"UMAX.SAL", "HE.SAL", "R.SAL", "XMAX.SAL"};
// Marks a result file as left over from before the run, which separates "not touched" from
// "emptied" and from "rewritten".
const std::string kEarlier = "earlier run\r\n";

// Record 1 of "SDAT.DAT"; the reals are given as their field texts.
std::string header(int samples, const char* dt, int levels, int ductilities, int periods, const char* step,
                   const char* first, const char* damping) {
  // Eight fields of 8 characters, CR LF and the terminator need 67 bytes. %8s pads but does not
  // cut, so a text longer than 8 characters would shift every field after it.
  char line[80];
  std::snprintf(line, sizeof line, "%8d%8s%8d%8d%8d%8s%8s%8s\r\n", samples, dt, levels, ductilities, periods,
                step, first, damping);
  return line;
}

// One (20F8.3) record.
std::string values(const std::vector<double>& list) {
  std::string line;
  char field[16];
  for (double v : list) {
    // 1000.0 becomes "1000.000" and just fills the field; 10000.0 would take 9 characters and push
    // the following values out of their columns.
    std::snprintf(field, sizeof field, "%8.3f", v);
    line += field;
  }
  return line + "\r\n";
}

std::string acceleration_lines(const std::vector<double>& samples) {
  return ground_motion::acceleration_file(samples);
}

std::string repeated_lines(const std::string& line, int count) {
  std::string text;
  for (int k = 0; k < count; ++k) text += line;
  return text;
}

const std::string kShortRecord = acceleration_lines({1.0, -2.0, 1.5, -0.5});

// Four samples, two periods (0.1 and 0.2), one level of factor 2.
std::string short_run_data(int levels = 1, int ductilities = 1, int periods = 2) {
  // The arguments change only the counts in record 1; the factor and ductility records keep one
  // value each. The target of 1000 lies above the factor of 2, so early completion, which needs a
  // factor at least as large as the last target, does not fill any level.
  return header(4, "0.010", levels, ductilities, periods, "0.100", "0.100", "0.050") + values({2.0}) +
         values({1000.0});
}

RunResult run(const ScratchDir& dir, const RunOptions& options = {}) {
  return testsupport::run_program(PLIMSA_EXE, dir, options);
}

std::vector<std::string> fields_of(const std::string& line) {
  std::vector<std::string> fields;
  // A last piece shorter than 12 characters is kept as it is, and an empty row gives no fields at
  // all.
  for (std::size_t at = 0; at < line.size(); at += 12) fields.push_back(line.substr(at, 12));
  return fields;
}

// stod skips the leading blanks and accepts a number without a digit before the point, so "
// .10000E+01" reads as 1.
double value_of(const std::string& field) { return std::stod(field); }

TEST(PlimsaRun, WritesOneRowPerPeriodToEachFile) {
  ScratchDir dir;
  const std::vector<double> record = ground_motion::synthetic_record(600, 0.01, 2.0, 11);
  // Periods 0.2 to 1.0 in steps of 0.2. Only the last target, 1000, decides early completion, so
  // all three levels are really computed.
  dir.write("SDAT.DAT", header(600, "0.010", 3, 2, 5, "0.200", "0.200", "0.050") + values({1.0, 2.0, 4.0}) +
                            values({2.0, 1000.0}));
  dir.write("ACEL.DAT", acceleration_lines(record));
  const RunResult r = run(dir);
  EXPECT_EQ(r.out, kNotice + kStop);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_status, 0);
  std::map<std::string, std::vector<std::string>> rows;
  for (const char* name : kResults) {
    rows[name] = crlf_lines(dir.read(name));
    // Must stop the test on a mismatch, since the loop below indexes five rows of each file.
    ASSERT_EQ(rows[name].size(), 5u) << name;
    // 48 characters are four fields: the elastic column and three levels.
    for (const std::string& row : rows[name]) EXPECT_EQ(row.size(), 48u) << name;
  }
  for (int i = 0; i < 5; ++i) {
    // The elastic column holds a ductility of 1 and an energy of 0 in every period.
    EXPECT_EQ(rows["UMAX.SAL"][i].substr(0, 12), "  .10000E+01");
    EXPECT_EQ(rows["HE.SAL"][i].substr(0, 12), "  .00000E+00");
    const std::vector<std::string> strength = fields_of(rows["R.SAL"][i]);
    const double demand = value_of(strength[0]);
    EXPECT_GT(demand, 0.0);
    // Field 0 is the elastic demand, so field 2 belongs to the second factor, 2.0. The tolerance
    // covers the five digits printed for both numbers.
    EXPECT_NEAR(value_of(strength[2]), demand / 2, 1e-4 * demand) << i;
    EXPECT_NEAR(value_of(strength[3]), demand / 4, 1e-4 * demand) << i;
  }

  // Nothing carries from one period to the next: three periods give the same rows.
  ScratchDir shorter;
  // Same grid and record with only the period count lowered, so any difference in the first three
  // rows would come from state shared between periods.
  shorter.write("SDAT.DAT", header(600, "0.010", 3, 2, 3, "0.200", "0.200", "0.050") +
                                values({1.0, 2.0, 4.0}) + values({2.0, 1000.0}));
  shorter.write("ACEL.DAT", acceleration_lines(record));
  ASSERT_EQ(run(shorter).exit_status, 0);
  for (const char* name : kResults) {
    const std::vector<std::string> first_three(rows[name].begin(), rows[name].begin() + 3);
    // The rows are compared as text, so even a change in the last printed digit fails.
    EXPECT_EQ(crlf_lines(shorter.read(name)), first_three) << name;
  }
}

std::string bundled(const char* name) {
  // Binary mode keeps the CR LF pairs, which are part of the comparison.
  std::FILE* in = std::fopen((std::string(EXAMPLE_DIR "/") + name).c_str(), "rb");
  std::string bytes;
  // A file that cannot be opened reads as empty, so the caller's comparison fails with its own
  // message.
  if (in == nullptr) return bytes;
  // c is an int so that EOF stays distinct from a byte of value 255.
  for (int c; (c = std::fgetc(in)) != EOF;) bytes += static_cast<char>(c);
  std::fclose(in);
  return bytes;
}

TEST(PlimsaRun, RunsTheBundledExampleThatTheGeneratorMakes) {
  const std::string sdat = ground_motion::run_data_file(ground_motion::example_run_data());
  const std::string acel = ground_motion::acceleration_file(ground_motion::example_record());
  // A mismatch is reported without ending the test, because the run below uses the generated texts
  // and not the bundled files.
  EXPECT_EQ(bundled("SDAT.DAT"), sdat) << "examples/plimsa/SDAT.DAT is not what the generator makes";
  EXPECT_EQ(bundled("ACEL.DAT"), acel) << "examples/plimsa/ACEL.DAT is not what the generator makes";
  ScratchDir dir;
  dir.write("SDAT.DAT", sdat);
  dir.write("ACEL.DAT", acel);
  const RunResult r = run(dir);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* name : kResults) {
    const std::vector<std::string> rows = crlf_lines(dir.read(name));
    EXPECT_EQ(rows.size(), 30u) << name;
    // Nine fields: the elastic column and eight levels.
    for (const std::string& row : rows) EXPECT_EQ(row.size(), 12u * 9) << name;
  }
  // Period 3, factor 2: the force touches the strength at the bottom of a
  // swing, with the velocity already pointing away from it; that sample stays
  // elastic.
  EXPECT_EQ(fields_of(crlf_lines(dir.read("UMAX.SAL"))[2])[3], "  .29941E+01");
  // Row index 2 is period 3, and field 3 is the third level because field 0 is the elastic column.
  EXPECT_EQ(fields_of(crlf_lines(dir.read("HE.SAL"))[2])[3], "  .17899E+00");
  EXPECT_EQ(fields_of(crlf_lines(dir.read("XMAX.SAL"))[2])[3], "  .20323E-01");
}

// A near-fault velocity pulse: one wavelet of acceleration, then exactly
// quiet ground. Events whose closed-form roots fall outside their step, or a
// rounding just below a double root, must neither stop the run nor send the
// oscillator past its strength: every period runs, and no energy is negative
// where the period spans ten steps or more.
TEST(PlimsaRun, AVelocityPulseRunsThroughEveryPeriod) {
  // Sample 0 and samples 75 to 99 keep this 0, which gives the quiet ground on both sides of the
  // pulse.
  std::vector<double> record(100, 0.0);
  for (std::size_t k = 1; k < 75; ++k) {
    // t runs from -0.73 at k = 1 to 0.73 at k = 74, symmetric about 0.
    const double t = 0.02 * static_cast<double>(k) - 0.75;
    // A bell-shaped envelope times a sine of 1 s period. At k = 50, t is 0.25, the envelope about
    // 0.64 and the sine 1; at k = 74 the sample has shrunk to about 0.022 in size, so the drop to
    // exact zero after it is small.
    record[k] = std::exp(-(t / 0.375) * (t / 0.375)) * std::sin(2 * 3.141592653589793 * t);
  }
  ScratchDir dir;
  // Without damping, nothing but yielding takes energy out of the oscillator. The target of 1000
  // exceeds every factor, so no level is filled in by early completion, however large its
  // ductility gets.
  dir.write("SDAT.DAT", header(100, "0.020", 4, 1, 20, "0.100", "0.100", "0.000") +
                            values({1.0, 2.0, 4.0, 8.0}) + values({1000.0}));
  dir.write("ACEL.DAT", acceleration_lines(record));
  const RunResult r = run(dir);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_status, 0);
  const std::vector<std::string> energy = crlf_lines(dir.read("HE.SAL"));
  ASSERT_EQ(energy.size(), 20u);
  // Period 1 is 0.1 s, only five steps of 0.02 s, so its energies are left out of the sign check
  // and pinned by their exact text below.
  for (std::size_t i = 1; i < energy.size(); ++i) {  // T = 0.2 s and longer: ten steps or more
    for (const std::string& cell : fields_of(energy[i])) EXPECT_GE(value_of(cell), 0.0) << "period " << i + 1;
  }
  // Period 1 has all its events inside their steps: its row is as before.
  const std::map<std::string, std::string> first_rows = {
      {"UMAX.SAL", "  .10000E+01  .10203E+01  .15962E+03  .82188E+03  .24562E+04"},
      {"HE.SAL", "  .00000E+00  .28453E-05  .13658E-01  .11677E-01  .68210E-02"},
      {"R.SAL", "  .73524E+00  .73524E+00  .36762E+00  .18381E+00  .91905E-01"},
      {"XMAX.SAL", "  .18624E-03  .19003E-03  .14863E-01  .38266E-01  .57180E-01"},
  };
  // Row 0 is period 1. Its strengths show the rule for the levels: .73524 divided by 1, 2, 4 and 8
  // gives the four printed values after the demand.
  for (const auto& [name, row] : first_rows) EXPECT_EQ(crlf_lines(dir.read(name.c_str()))[0], row) << name;
}

// Properties of inelastic spectra that hold whatever the record: the
// strength of a level is the elastic demand over its factor; a factor of 0.5
// (twice the elastic strength) never yields; a factor of 8 demands a far
// larger ductility than a factor of 1.
TEST(PlimsaRun, SpectraOfAGeneratedRecordArePlausible) {
  ScratchDir dir;
  dir.write("SDAT.DAT",
            ground_motion::run_data_file({2000, 0.01, 20, 0.1, 0.1, 0.05, {0.5, 1.0, 8.0}, {1000.0}}));
  dir.write("ACEL.DAT", acceleration_lines(ground_motion::synthetic_record(2000, 0.01, 3.0, 5)));
  ASSERT_EQ(run(dir).exit_status, 0);
  const std::vector<std::string> ductility = crlf_lines(dir.read("UMAX.SAL"));
  const std::vector<std::string> strength = crlf_lines(dir.read("R.SAL"));
  const std::vector<std::string> displacement = crlf_lines(dir.read("XMAX.SAL"));
  // The other two files are indexed by the same i below, so this count guards the loop over 20
  // periods.
  ASSERT_EQ(ductility.size(), 20u);
  for (std::size_t i = 0; i < 20; ++i) {
    const std::vector<std::string> mu = fields_of(ductility[i]);
    const std::vector<std::string> r = fields_of(strength[i]);
    const double demand = value_of(r[0]);
    EXPECT_NEAR(value_of(r[1]), demand / 0.5, 1e-4 * demand) << "period " << i + 1;
    EXPECT_NEAR(value_of(r[2]), demand, 1e-4 * demand) << "period " << i + 1;
    EXPECT_NEAR(value_of(r[3]), demand / 8, 1e-4 * demand) << "period " << i + 1;
    // Field 1 is the factor 0.5. At twice the elastic demand the force never reaches the strength,
    // so no reversal is recorded: ductility stays at its starting 1 and the peak displacement at
    // 0.
    EXPECT_EQ(mu[1], "  .10000E+01") << "period " << i + 1;
    EXPECT_EQ(fields_of(displacement[i])[1], "  .00000E+00") << "period " << i + 1;
    // Compares factor 8 in field 3 with factor 1 in field 2.
    EXPECT_GT(value_of(mu[3]), 2 * value_of(mu[2])) << "period " << i + 1;
  }
}

TEST(PlimsaRun, NoPeriodReadsEverythingAndWritesNothing) {
  ScratchDir dir;
  dir.write("SDAT.DAT", short_run_data(1, 1, 0));
  dir.write("ACEL.DAT", kShortRecord);
  // Only two of the four files exist beforehand, so one run shows both effects of opening: an
  // existing file keeps its content, a missing one is created.
  dir.write("UMAX.SAL", kEarlier);
  dir.write("XMAX.SAL", kEarlier);
  const RunResult r = run(dir);
  EXPECT_EQ(r.out, kNotice + kStop);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(dir.read("UMAX.SAL"), kEarlier);
  EXPECT_EQ(dir.read("HE.SAL"), "");  // created, left empty
  EXPECT_EQ(dir.read("R.SAL"), "");
  EXPECT_EQ(dir.read("XMAX.SAL"), kEarlier);
  // Every sample is read even so.
  dir.write("ACEL.DAT", acceleration_lines({1.0, -2.0, 1.5}));
  // The second run reuses SDAT.DAT, which still announces four samples, while the record now holds
  // three. Reading therefore fails even though there is no period to compute.
  const RunResult short_record = run(dir);
  EXPECT_EQ(short_record.exit_status, 1);
  EXPECT_EQ(short_record.err, error_report("F6501: READ(ACEL.DAT)", RunErrorCode::F6501, pos::read_record));
}

TEST(PlimsaRun, LevelCountsOfZeroAndBelowGiveElasticOrEmptyRows) {
  struct Case {
    int levels;
    int ductilities;
    // A row has levels + 1 fields of 12 characters: 0 levels give 12, and -1 gives 0. At -3 the
    // count would be negative, and the row is just as empty. A ductility count of 0 is accepted
    // here because no level runs that would look up the last target.
    std::size_t row_size;
  } cases[] = {{0, 0, 12}, {0, 1, 12}, {-1, 0, 0}, {-3, 1, 0}};
  for (const Case& c : cases) {
    ScratchDir dir;
    // Record 2 is consumed unread: its text need not be a number.
    dir.write("SDAT.DAT", header(4, "0.010", c.levels, c.ductilities, 3, "0.100", "0.100", "0.050") +
                              "not read\r\n" + values({1000.0}));
    dir.write("ACEL.DAT", kShortRecord);
    const RunResult r = run(dir);
    EXPECT_EQ(r.exit_status, 0) << c.levels;
    EXPECT_EQ(r.err, "") << c.levels;
    for (const char* name : kResults) {
      const std::vector<std::string> rows = crlf_lines(dir.read(name));
      ASSERT_EQ(rows.size(), 3u) << name << " " << c.levels;
      // Empty rows are still written, one line end per period, so the row count of 3 holds for
      // negative level counts too.
      for (const std::string& row : rows) EXPECT_EQ(row.size(), c.row_size) << name << " " << c.levels;
    }
    if (c.levels == 0) {
      EXPECT_EQ(crlf_lines(dir.read("UMAX.SAL"))[0], "  .10000E+01");
      EXPECT_EQ(crlf_lines(dir.read("HE.SAL"))[2], "  .00000E+00");
    }
  }
}

// One row of the failure table: the inputs, the report, the exit status and
// the rows each result file holds afterwards (0: it keeps its earlier
// content).
struct Failure {
  const char* condition;
  // Without a value the file is not created at all; an empty string creates an empty file, as in
  // the case with no sample.
  std::optional<std::string> sdat;
  std::optional<std::string> acel;
  // The whole expected error output, including the position at which the run stopped, so a failure
  // raised at another stage does not pass.
  std::string err;
  // 1 for errors with a run-time error code, 129 for an invalid operation such as 0/0, 131 for a
  // division by zero and 132 for an overflow.
  int status;
  std::size_t rows;
};

// Covers the stages in which a run can stop, from opening the inputs to storing column 1. Since
// each period's row is written before the next period starts, the expected row count is the number
// of periods finished before the fault.
std::vector<Failure> failure_table() {
  const std::string f6096_reading = index_report(RunErrorCode::F6096, pos::read_record);
  // Exactly 30000 lines. With a sample_count of 30001 the index check must fire before the read of
  // the missing line, or the report would be F6501 instead of F6096. With 30000 the reading
  // succeeds and the elastic pass stops at the slot after the last sample.
  const std::string full_record = repeated_lines("      1.0000\r\n", 30000);
  // Record 1 alone; the cases add the factor and ductility records, or leave them out to end the
  // file early.
  const std::string base = header(4, "0.010", 1, 1, 2, "0.100", "0.100", "0.050");
  // Some inputs are chosen by their arithmetic. A first period of 0.1 with a step of -0.05 gives
  // 0.1, 0.05 and 0, so two rows precede the fault; 2.0 with a step of -1.95 gives 0.05 as period
  // 2, so one row does. A reduction factor of 0 is a division by zero when the demand is positive,
  // but with no sample the demand is 0 too and 0/0 is invalid.
  return {
      {"ACEL.DAT missing", short_run_data(), std::nullopt,
       error_report("F6416: OPEN(ACEL.DAT)", RunErrorCode::F6416, pos::open_acceleration), 1, 0},
      {"SDAT.DAT missing", std::nullopt, kShortRecord,
       error_report("F6416: OPEN(SDAT.DAT)", RunErrorCode::F6416, pos::open_run_data), 1, 0},
      {"SDAT.DAT of one line", base, kShortRecord,
       error_report("F6501: READ(SDAT.DAT)", RunErrorCode::F6501, pos::read_factors), 1, 0},
      {"SDAT.DAT of two lines", base + values({2.0}), kShortRecord,
       error_report("F6501: READ(SDAT.DAT)", RunErrorCode::F6501, pos::read_ductilities), 1, 0},
      {"ACEL.DAT short of sample_count", short_run_data(), acceleration_lines({1.0, 2.0, 3.0}),
       error_report("F6501: READ(ACEL.DAT)", RunErrorCode::F6501, pos::read_record), 1, 0},
      {"malformed integer field", "       4   0.010      1x\r\n" + values({2.0}) + values({1000.0}),
       kShortRecord, error_report("F6101: READ(SDAT.DAT)", RunErrorCode::F6101, pos::read_header), 1, 0},
      {"malformed factor", base + "   2.5x\r\n" + values({1000.0}), kShortRecord,
       error_report("F6103: READ(SDAT.DAT)", RunErrorCode::F6103, pos::read_factors), 1, 0},
      {"acceleration beyond single precision", short_run_data(), "      1.0000\r\n   1.0E+99\r\n",
       error_report("F6104: READ(ACEL.DAT)", RunErrorCode::F6104, pos::read_record), 1, 0},
      {"sample_count 30001",
       header(30001, "0.010", 1, 1, 2, "0.100", "0.100", "0.050") + values({2.0}) + values({1000.0}),
       full_record, f6096_reading, 1, 0},
      {"sample_count 30000",
       header(30000, "0.010", 1, 1, 2, "0.100", "0.100", "0.050") + values({2.0}) + values({1000.0}),
       full_record, index_report(RunErrorCode::F6096, pos::elastic_pass), 1, 0},
      {"level_count 15",
       header(4, "0.010", 15, 1, 2, "0.100", "0.100", "0.050") + values(std::vector<double>(15, 1.0)) +
           values({1000.0}),
       kShortRecord, index_report(RunErrorCode::F6096, pos::level_start), 1, 0},
      {"target_ductility_count 0",
       header(4, "0.010", 1, 0, 2, "0.100", "0.100", "0.050") + values({2.0}) + "\r\n", kShortRecord,
       index_report(RunErrorCode::F6096, pos::early_completion), 1, 0},
      {"target_ductility_count -40000",
       header(4, "0.010", 1, -40000, 2, "0.100", "0.100", "0.050") + values({2.0}) + "\r\n", kShortRecord,
       index_report(RunErrorCode::F6099, pos::early_completion), 1, 0},
      {"a period of 0 (the third)",
       header(4, "0.010", 1, 1, 3, "-0.050", "0.100", "0.050") + values({2.0}) + values({1000.0}),
       kShortRecord, divide_by_zero_report(pos::circular_frequency), 131, 2},
      {"time_step 0",
       header(4, "0.000", 1, 1, 2, "0.100", "0.100", "0.050") + values({2.0}) + values({1000.0}),
       kShortRecord, divide_by_zero_report(pos::elastic_pass), 131, 0},
      {"time_step 0, first two samples equal",
       header(4, "0.000", 1, 1, 2, "0.100", "0.100", "0.050") + values({2.0}) + values({1000.0}),
       acceleration_lines({1.0, 1.0, 0.0, 0.0}), invalid_report(pos::elastic_pass), 129, 0},
      {"reduction factor 0", base + values({0.0}) + values({1000.0}), kShortRecord,
       divide_by_zero_report(pos::level_start), 131, 0},
      {"reduction factor 0, no sample",
       header(0, "0.010", 1, 1, 2, "0.100", "0.100", "0.050") + values({0.0}) + values({1000.0}), "",
       invalid_report(pos::level_start), 129, 0},
      {"all-zero record", short_run_data(), acceleration_lines({0, 0, 0, 0}),
       invalid_report(pos::yield_in_step), 129, 0},
      // Energies near 1E37 at 2 s; at 0.05 s the work of one yield exceeds the single range.
      {"overflow in the level of period 2",
       header(4, "0.010", 1, 1, 2, "-1.950", "2.000", "0.050") + values({1.0}) + values({1000.0}),
       acceleration_lines({1e22, -1e22, 1e22, -1e22}), trap_report("M6104", "overflow", pos::yield_in_step),
       132, 1},
      {"period_count 201",
       header(4, "0.010", 1, 1, 201, "0.010", "0.100", "0.050") + values({2.0}) + values({1000.0}),
       kShortRecord, index_report(RunErrorCode::F6096, pos::elastic_column), 1, 200},
  };
}

TEST(PlimsaRun, EveryFailureEndsTheRunAndKeepsTheRowsWritten) {
  for (const Failure& f : failure_table()) {
    ScratchDir dir;
    if (f.sdat) dir.write("SDAT.DAT", *f.sdat);
    if (f.acel) dir.write("ACEL.DAT", *f.acel);
    // Earlier results are in place in every case, including those where an input is missing, so a
    // file emptied too soon would be noticed.
    for (const char* name : kResults) dir.write(name, kEarlier);
    const RunResult r = run(dir);
    EXPECT_EQ(r.err, f.err) << f.condition;
    EXPECT_EQ(r.exit_status, f.status) << f.condition;
    // The notice comes first whatever the failure, and the stop message is absent.
    EXPECT_EQ(r.out, kNotice + "\r\n") << f.condition;
    for (const char* name : kResults) {
      const std::string content = dir.read(name);
      if (f.rows == 0) {
        // Opening must not cut the file: the earlier content goes only when the first row is
        // written.
        EXPECT_EQ(content, kEarlier) << f.condition << ": " << name;
      } else {
        const std::vector<std::string> rows = crlf_lines(content);
        EXPECT_EQ(rows.size(), f.rows) << f.condition << ": " << name;
        // The last row must be complete, line end included, although the run stopped on an error.
        EXPECT_TRUE(content.ends_with("\r\n")) << f.condition << ": " << name;
        // Every case that gets as far as a row has one level, so a row is the elastic field and
        // one more.
        EXPECT_EQ(rows[0].size(), 24u) << f.condition << ": " << name;
      }
    }
  }
}

TEST(PlimsaRun, AMissingInputCreatesNoResultFile) {
  for (const char* missing : {"ACEL.DAT", "SDAT.DAT"}) {
    ScratchDir dir;
    // Wrapping one side in std::string compares the characters; two char pointers would compare
    // addresses.
    if (missing != std::string("SDAT.DAT")) dir.write("SDAT.DAT", short_run_data());
    if (missing != std::string("ACEL.DAT")) dir.write("ACEL.DAT", kShortRecord);
    EXPECT_EQ(run(dir).exit_status, 1);
    // Holds only while both inputs are opened before the first result file.
    for (const char* name : kResults) EXPECT_FALSE(dir.exists(name)) << missing << ": " << name;
  }
}

TEST(PlimsaRun, AResultFileThatCannotBeOpenedOrWrittenEndsTheRun) {
  {
    ScratchDir dir;
    dir.write("SDAT.DAT", short_run_data());
    dir.write("ACEL.DAT", kShortRecord);
    // A directory of that name makes the open fail for any user, whereas permission bits would not
    // stop a privileged one.
    ASSERT_EQ(mkdir(dir.file("R.SAL").c_str(), 0777), 0);
    const RunResult r = run(dir);
    EXPECT_EQ(r.err, error_report("F6414: OPEN(R.SAL)", RunErrorCode::F6414, pos::open_strength));
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(dir.read("UMAX.SAL"), "");  // opened before it
    EXPECT_EQ(dir.read("HE.SAL"), "");
    // The files are opened in order, so the run ended before it came to this one.
    EXPECT_FALSE(dir.exists("XMAX.SAL"));
  }
  {
    // A read-only HE.SAL opens for reading only and refuses the first row.
    ScratchDir dir;
    dir.write("SDAT.DAT", short_run_data());
    dir.write("ACEL.DAT", kShortRecord);
    for (const char* name : kResults) {
      dir.write(name, kEarlier);
      // The mode is set after the content, since a 0444 file could no longer be written by an
      // ordinary user. The others get 0666 so that the unprivileged run can write to them whoever
      // owns them.
      ASSERT_EQ(chmod(dir.file(name).c_str(), name == std::string("HE.SAL") ? 0444 : 0666), 0);
    }
    RunOptions options;
    // Needed because a privileged user may write to a read-only file, and the expected failure
    // would not happen.
    options.unprivileged = true;
    const RunResult r = run(dir, options);
    EXPECT_EQ(r.err, error_report("F6421: WRITE(HE.SAL)", RunErrorCode::F6421, pos::write_rows));
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(crlf_lines(dir.read("UMAX.SAL")).size(), 1u);  // the row written before it
    EXPECT_EQ(dir.read("HE.SAL"), kEarlier);
    // A period's row goes to UMAX.SAL, HE.SAL, R.SAL and XMAX.SAL in turn, so the failure at the
    // second leaves the last two with their earlier content.
    EXPECT_EQ(dir.read("R.SAL"), kEarlier);
    EXPECT_EQ(dir.read("XMAX.SAL"), kEarlier);
  }
}

// 200 periods of one level: 26 bytes a row, 5200 bytes in each result file, of which 5120 are
// written out while the run goes on. A disk that holds 5150 bytes of a file makes the last
// writing out of every result file fail. However many fail, one close failure is reported, and
// each file holds what the disk took.
TEST(PlimsaRun, ARunEndWithManyFilesFailingReportsOneClose) {
  // Only the period count varies, so the first 200 rows of both cases match those of the complete
  // run.
  const auto run_data = [](int periods) {
    return header(4, "0.010", 1, 1, periods, "0.010", "0.100", "0.050") + values({2.0}) + values({1000.0});
  };
  ScratchDir complete;
  // This run without a size limit supplies the bytes against which the cut files are compared.
  complete.write("SDAT.DAT", run_data(200));
  complete.write("ACEL.DAT", kShortRecord);
  ASSERT_EQ(run(complete).exit_status, 0);

  struct Case {
    const char* what;
    int periods;
    // In the first case the index error is followed by a close failure at the same position,
    // because the files are closed while that error ends the run. In the second, the close itself
    // is the first thing to fail.
    std::string err;
  } cases[] = {
      {"a fault in period 201, then the run end", 201,
       index_report(RunErrorCode::F6096, pos::elastic_column) +
           error_report("F6422: CLOSE(UMAX.SAL)", RunErrorCode::F6422, pos::elastic_column)},
      {"the close of UMAX.SAL at the normal end, then the run end", 200,
       error_report("F6422: CLOSE(UMAX.SAL)", RunErrorCode::F6422, pos::close_files)},
  };
  // Must lie between 5120 and 5200, so that the earlier writes succeed and the last 80 bytes do
  // not fit. 198 rows take 5148 bytes, so each file ends 2 bytes into row 199.
  constexpr long kDisk = 5150;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write("SDAT.DAT", run_data(c.periods));
    dir.write("ACEL.DAT", kShortRecord);
    RunOptions small_disk;
    small_disk.file_size_limit = kDisk;
    const RunResult r = run(dir, small_disk);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exit_status, 1);
    // The stop message is missing even when all 200 periods were computed, since the failed close
    // comes before it.
    EXPECT_EQ(r.out, kNotice + "\r\n");
    for (const char* name : kResults) {
      const std::string rows = complete.read(name);
      // Confirms the 26 bytes per row on which the limit was worked out; with other sizes the
      // limit might not fall inside the last write.
      ASSERT_EQ(rows.size(), 5200u) << name;
      EXPECT_EQ(dir.read(name), rows.substr(0, kDisk)) << name;
    }
  }
}

}  // namespace
