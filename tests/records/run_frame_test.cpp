/*
 * Runs a driver program as a child process, one named scenario per run, and compares its console
 * output, error output, exit status and the files it leaves with exact bytes. A child is needed
 * because many scenarios end their process. Each test owns a scratch directory that is the child's
 * current directory; input files are put there before a run and results are read from it
 * afterwards. Some scenarios take their parameter from an environment variable, which the child
 * inherits.
 */
#include "records/run_frame.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/run_program.hpp"

namespace calc {
namespace {

using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;

// The scenario goes in front of the caller's arguments, so the driver finds it as its first
// argument; options is a copy that can be changed for this.
RunResult drive(const ScratchDir& dir, const std::string& scenario, RunOptions options = {}) {
  options.args.insert(options.args.begin(), scenario);
  return testsupport::run_program(FRAME_DRIVER, dir, options);
}

const std::string kNotice = "\r\n\r\n  LINEA DE AVISO\r\n";  // lines "", "", text, ""
// The leading line end closes the line that the notice leaves open. A stop with no notice before
// it prints neither that line end nor the blank line at the end.
const std::string kStop = "\r\nStop - Program terminated.\r\n\r\n";

// The location carries its own separator, as in "driver(7) : ", and is empty for errors reported
// without a source line.
std::string report(const std::string& location, const std::string& head, const std::string& message) {
  return "\r\n" + location + "run-time error " + head + "\r\n- " + message + "\r\n";
}

TEST(RunFrame, NoticeAndStopLine) {
  ScratchDir dir;
  RunResult r = drive(dir, "notice-stop");
  EXPECT_EQ(r.out, kNotice + kStop);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.exit_status, 0);
  r = drive(dir, "stop-without-notice");
  EXPECT_EQ(r.out, "Stop - Program terminated.\r\n");
  EXPECT_EQ(r.exit_status, 0);
}

TEST(RunFrame, LongNoticeTextsSpanConsoleLines) {
  ScratchDir dir;
  // The console breaks a line after 79 characters even when the text ends there. So 79 a's and 158
  // b's are each followed by an empty line, and 80 c's put one c on the next line. With 78
  // characters no break is added.
  RunResult r = drive(dir, "notice-79");
  EXPECT_EQ(r.out, std::string(79, 'a') + "\r\n" + "\r\n" + std::string(79, 'b') + "\r\n" + std::string(79, 'b') +
                       "\r\n" + "\r\n" + std::string(79, 'c') + "\r\n" + "c" + kStop);
  r = drive(dir, "notice-78");
  EXPECT_EQ(r.out, std::string(78, 'a') + kStop);
}

TEST(RunFrame, MissingFileReport) {
  ScratchDir dir;
  RunResult r = drive(dir, "missing-input");
  // The line left open by the notice is ended on standard output before the report goes to
  // standard error.
  EXPECT_EQ(r.out, kNotice + "\r\n");
  EXPECT_EQ(r.err, report("driver(3) : ", "F6416: OPEN(MISSING.DAT)", std::string(error_message(RunErrorCode::F6416))));
  EXPECT_EQ(r.exit_status, 1);
}

TEST(RunFrame, IndexChecks) {
  ScratchDir dir;
  // Values outside the 16-bit range give F6099 before the bounds are looked at. 32767 still fits
  // 16 bits, so it fails on the bounds instead, like 0 and 21 on either side of the valid indices.
  const std::pair<const char*, const char*> cases[] = {
      {"40000", "F6099"}, {"-32769", "F6099"}, {"0", "F6096"}, {"21", "F6096"}, {"32767", "F6096"}};
  for (const auto& [index, code] : cases) {
    // Set in the test process and inherited by the child; it stays set until the next setenv.
    setenv("INDEX", index, 1);
    RunResult r = drive(dir, "index");
    RunErrorCode c = std::string(code) == "F6099" ? RunErrorCode::F6099 : RunErrorCode::F6096;
    EXPECT_EQ(r.err, report("driver(7) : ", std::string(code) + ": $DEBUG", std::string(error_message(c)))) << index;
    EXPECT_EQ(r.exit_status, 1);
  }
  setenv("INDEX", "20", 1);
  EXPECT_EQ(drive(dir, "index").exit_status, 0);
  RunResult r = drive(dir, "index-one-step");
  EXPECT_EQ(r.err, report("driver(8) : ", "F6096: $DEBUG", std::string(error_message(RunErrorCode::F6096))));
}

TEST(RunFrame, FloatingPointFaultsEndTheRunAtTheFault) {
  ScratchDir dir;
  // The exit status is 128 plus the last digit of the code: M6103 gives 131.
  struct Case {
    const char* scenario;
    const char* location;
    const char* head;
    const char* kind;
    int status;
  } cases[] = {
      {"fp-invalid", "driver(11) : ", "M6101: MATH", "invalid", 129},
      {"fp-divide", "driver(12) : ", "M6103: MATH", "divide by 0", 131},
      {"fp-divide-single", "driver(13) : ", "M6103: MATH", "divide by 0", 131},
      {"fp-overflow-store", "driver(14) : ", "M6104: MATH", "overflow", 132},
      {"fp-overflow-store-in-place", "driver(15) : ", "M6104: MATH", "overflow", 132},
  };
  for (const Case& c : cases) {
    RunResult r = drive(dir, c.scenario);
    EXPECT_EQ(r.err, report(c.location, c.head, std::string("floating-point error: ") + c.kind)) << c.scenario;
    EXPECT_EQ(r.exit_status, c.status) << c.scenario;
    // An overflowing store wrote no record: the file was created and left empty.
    if (std::string(c.scenario).starts_with("fp-overflow-store")) {
      EXPECT_EQ(dir.read("OUT.SAL"), "") << c.scenario;
    }
  }
  // Underflow does not end the run: the record holds a value below the smallest normal float,
  // about 1.17549E-38.
  RunResult r = drive(dir, "fp-underflow");
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(dir.read("OUT.SAL"), "  .19999E-40\r\n");
}

TEST(RunFrame, MathFunctionErrors) {
  ScratchDir dir;
  struct Case {
    const char* which;
    const char* line;  // second report line, or the record written
    int status;
  } cases[] = {
      {"sqrt-1", "- sqrt: DOMAIN error", 1},       {"sqrt-0", "  .00000E+00", 0},
      {"log0", "- log: SING error", 1},            {"log-1", "- log: DOMAIN error", 1},
      {"atan2", "- atan2: DOMAIN error", 1},       {"pow-half", "- ** : DOMAIN error", 1},
      {"pow-sing", "- ** : SING error", 1},        {"pow-00", "  .10000E+01", 0},
      {"pow-overflow", "- ** : OVERFLOW error", 1}, {"pow-neg-odd", " -.80000E+01", 0},
      {"exp-30000", "- exp: OVERFLOW error", 1},   {"exp-minus", "  .00000E+00", 0},
      {"sin-3e9", "- sin: TLOSS error", 1},        {"cos-3e9", "- cos: TLOSS error", 1},
      {"csin-tloss", "- csin: TLOSS error", 1},    {"ccos-overflow", "- ccos: OVERFLOW error", 1},
      {"csqrt-0", "  .00000E+00", 0},
  };
  // Indexed by the error type that is worked out below from the expected line: DOMAIN is 1, SING
  // 2, OVERFLOW 3 and TLOSS 5. Entries 0 and 4 are not reached.
  const char* numbers[] = {"", "M6201", "M6202", "M6203", "", "M6205"};
  for (const Case& c : cases) {
    setenv("MATH_CASE", c.which, 1);
    RunResult r = drive(dir, "math");
    EXPECT_EQ(r.exit_status, c.status) << c.which;
    std::string line = c.line;
    if (c.status == 0) {
      EXPECT_EQ(dir.read("OUT.SAL"), line + "\r\n") << c.which;
      continue;
    }
    int type = line.find("DOMAIN") != std::string::npos ? 1
               : line.find("SING") != std::string::npos ? 2
               : line.find("OVERFLOW") != std::string::npos ? 3
                                                             : 5;
    EXPECT_EQ(r.err, std::string("\r\ndriver(21) : run-time error ") + numbers[type] + ": MATH\r\n" + line + "\r\n")
        << c.which;
  }
  setenv("MATH_CASE", "sin-1e9", 1);
  EXPECT_EQ(drive(dir, "math").exit_status, 0);
  // Unlike exp-30000, this ends as a floating-point fault with status 132 and not as a function
  // error. e to the power 100 is about 2.7E43, too large for a float but well within extended
  // precision.
  setenv("MATH_CASE", "exp-100", 1);
  RunResult r = drive(dir, "math");
  EXPECT_EQ(r.exit_status, 132);
  EXPECT_EQ(r.err, "\r\ndriver(21) : run-time error M6104: MATH\r\n- floating-point error: overflow\r\n");
}

TEST(RunFrame, FileNamePrompt) {
  ScratchDir dir;
  dir.write("GIVEN.DAT", "     2.500\r\n");
  const std::string prompt = "File name missing or blank - please enter file name\r\nUNIT 5? ";

  RunOptions with_argument;
  // The blanks around the name must be dropped, and no prompt may appear.
  with_argument.args = {"  GIVEN.DAT  "};
  RunResult r = drive(dir, "prompt", with_argument);
  EXPECT_EQ(r.out, kNotice + kStop);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(dir.read("OUT.SAL"), "  .25000E+01\r\n");

  RunOptions with_reply;
  // A blank reply and an empty one each bring the prompt back, so the name is given at the third
  // prompt.
  with_reply.stdin_bytes = "   \n\nGIVEN.DAT\n";
  r = drive(dir, "prompt", with_reply);
  EXPECT_EQ(r.out, kNotice + "\r\n" + prompt + prompt + prompt + kStop);
  EXPECT_EQ(r.exit_status, 0);

  RunOptions blank_argument;
  blank_argument.args = {"   "};
  blank_argument.stdin_bytes = "GIVEN.DAT";
  r = drive(dir, "prompt", blank_argument);
  EXPECT_EQ(r.out, kNotice + prompt + kStop);  // no line end before the prompt
  EXPECT_EQ(r.exit_status, 0);

  RunOptions at_end;
  // After the blank reply the second prompt meets the end of the input, which is reported as F6412
  // with an empty name.
  at_end.stdin_bytes = " \n";
  r = drive(dir, "prompt", at_end);
  EXPECT_EQ(r.out, kNotice + "\r\n" + prompt + prompt + "\r\n");
  EXPECT_EQ(r.err, report("", "F6412: OPEN()", std::string(error_message(RunErrorCode::F6412))));
  EXPECT_EQ(r.exit_status, 1);
}

TEST(RunFrame, FullDiskWhileTheLastRecordsAreWrittenOut) {
  ScratchDir dir;
  RunOptions limited;
  // The limit holds for each file separately: A.SAL is cut at 4096 bytes while B.SAL and C.SAL
  // must still be written out. The stop line is already on the console when the failure is found,
  // yet the status becomes 1.
  limited.file_size_limit = 4096;
  RunResult r = drive(dir, "write-then-stop", limited);
  EXPECT_EQ(r.out, kNotice + kStop);
  EXPECT_EQ(r.err, report("", "F6422: CLOSE(A.SAL)", std::string(error_message(RunErrorCode::F6422))));
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(dir.read("A.SAL").size(), 4096u);
  EXPECT_EQ(dir.read("B.SAL"), "  .20000E+01\r\n");
  EXPECT_EQ(dir.read("C.SAL"), "  .30000E+01\r\n");
}

TEST(RunFrame, ConsoleLineWrittenInPart) {
  ScratchDir dir;
  RunOptions full_console;
  // The size limit acts on regular files and not on pipes, so the console is sent to a file. Two
  // line ends (4 bytes) and "  LINE" (6 bytes) make up the ten.
  full_console.stdout_file = "CONSOLE.TXT";
  full_console.file_size_limit = 10;
  RunResult r = drive(dir, "notice-stop", full_console);
  EXPECT_EQ(r.err, report("", "F6422: WRITE(CON)", std::string(error_message(RunErrorCode::F6422))));
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(dir.read("CONSOLE.TXT"), "\r\n\r\n  LINE");  // the first ten bytes
}

TEST(RunFrame, OutputThatRefusesWriting) {
  ScratchDir dir;
  dir.write("LOCKED.SAL", "old content\r\n");
  chmod(dir.file("LOCKED.SAL").c_str(), 0444);
  RunOptions unprivileged;
  // Root may write to a file of mode 0444, so without this the refusal would not happen when the
  // tests run as root.
  unprivileged.unprivileged = true;
  RunResult r = drive(dir, "write-refused", unprivileged);
  EXPECT_EQ(r.err, report("driver(31) : ", "F6421: WRITE(LOCKED.SAL)", std::string(error_message(RunErrorCode::F6421))));
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(dir.read("LOCKED.SAL"), "old content\r\n");
}

TEST(RunFrame, StoppedRunsKeepWhatWasWritten) {
  ScratchDir dir;
  dir.write("KEEP.SAL", std::string(5000, 'k'));
  RunResult r = drive(dir, "open-unwritten");
  EXPECT_EQ(r.exit_status, 1);
  // Opening the file for output must not empty it by itself.
  EXPECT_EQ(dir.read("KEEP.SAL"), std::string(5000, 'k'));

  r = drive(dir, "unfinished-row");
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(dir.read("ROW.SAL"), "  .10000E+01  .20000E+01");  // no line end

  dir.write("DATA.DAT", "1.0\r\n2.0");
  r = drive(dir, "read-past-end");
  EXPECT_EQ(r.err, report("driver(51) : ", "F6501: READ(DATA.DAT)", std::string(error_message(RunErrorCode::F6501))));
  // A decimal point in an integer field gives F6101, as in the parser's own tests.
  dir.write("DATA.DAT", "  12.0\r\n");
  r = drive(dir, "bad-field");
  EXPECT_EQ(r.err, report("driver(52) : ", "F6101: READ(DATA.DAT)", std::string(error_message(RunErrorCode::F6101))));
}

}  // namespace
}  // namespace calc
