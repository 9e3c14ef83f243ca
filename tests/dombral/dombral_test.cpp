// End-to-end runs of dombral in a scratch directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "records/run_frame.hpp"
#include "tests/support/run_program.hpp"

namespace {

using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;

const std::string kNotice =
    "\r\n\r\n\r\n     SE ESTA CALCULANDO LA INTENSIDAD DE ARIAS...\r\n\r\n"
    "              CUANDO TERMINE EL CALCULO\r\n            CIERRE LA VENTANA DOS Window\r\n\r\n\r\n";
const std::string kStop = "\r\nStop - Program terminated.\r\n\r\n";

std::string report(int position, const std::string& head, calc::RunErrorCode code) {
  return "\r\ndombral(" + std::to_string(position) + ") : run-time error " + head + "\r\n- " +
         std::string(calc::error_message(code)) + "\r\n";
}

RunResult run(const ScratchDir& dir) { return testsupport::run_program(DOMBRAL_EXE, dir); }

TEST(Dombral, WritesTheRunningSumAfterEverySample) {
  struct Case {
    std::string sdat;
    std::string acel;
    std::string iaria;
  } cases[] = {
      {"       3\r\n", "      1.0000\r\n      2.0000\r\n     -1.0000\r\n",
       "  .10000E+01\r\n  .60000E+01\r\n  .11000E+02\r\n"},
      {"       1\r\n", "      3.0000\r\n", "  .90000E+01\r\n"},
      {"       1\r\n", "1\r\n", "  .10000E-07\r\n"},  // four implied decimals
      // Only columns 1-8 of a one-line SDAT.DAT count; extra records are not read.
      {"       2    junk   x.y.z\r\n", "      1.0000\r\n      1.0000\r\n    bad\r\n",
       "  .10000E+01\r\n  .30000E+01\r\n"},
      // The sum stays single: at 1.0E8 (spacing 8) two squares adding to 2.0 change nothing.
      {"       4\r\n", "   5000.0\r\n   5000.0\r\n      1.0\r\n      1.0\r\n",
       "  .25000E+08\r\n  .75000E+08\r\n  .10000E+09\r\n  .10000E+09\r\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write("SDAT.DAT", c.sdat);
    dir.write("ACEL.DAT", c.acel);
    RunResult r = run(dir);
    EXPECT_EQ(r.out, kNotice + kStop) << c.acel;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(dir.read("IARIA.SAL"), c.iaria) << c.acel;
  }
}

TEST(Dombral, NoSampleLeavesAnExistingResultUnchanged) {
  for (const char* sdat : {"       0\r\n", "        \r\n", "      -4\r\n"}) {
    ScratchDir dir;
    dir.write("SDAT.DAT", sdat);
    dir.write("ACEL.DAT", "");
    dir.write("IARIA.SAL", "earlier result\r\n");
    RunResult r = run(dir);
    EXPECT_EQ(r.exit_status, 0) << sdat;
    EXPECT_EQ(r.out, kNotice + kStop);
    EXPECT_EQ(dir.read("IARIA.SAL"), "earlier result\r\n");
  }
  ScratchDir dir;
  dir.write("SDAT.DAT", "       0\r\n");
  dir.write("ACEL.DAT", "");
  EXPECT_EQ(run(dir).exit_status, 0);
  EXPECT_EQ(dir.read("IARIA.SAL"), "");  // created, left empty
}

TEST(Dombral, FailuresKeepTheRecordsWritten) {
  struct Case {
    const char* sdat;   // nullptr: file missing
    const char* acel;   // nullptr: file missing
    std::string err;
    int status;
    std::string iaria;  // "-": not created
  } cases[] = {
      {"       1\r\n", nullptr, report(2, "F6416: OPEN(ACEL.DAT)", calc::RunErrorCode::F6416), 1, "-"},
      {nullptr, nullptr, report(2, "F6416: OPEN(ACEL.DAT)", calc::RunErrorCode::F6416), 1, "-"},
      {nullptr, "1.0\r\n", report(3, "F6416: OPEN(SDAT.DAT)", calc::RunErrorCode::F6416), 1, "-"},
      {"", "1.0\r\n", report(5, "F6501: READ(SDAT.DAT)", calc::RunErrorCode::F6501), 1, ""},
      {"     1.0\r\n", "1.0\r\n", report(5, "F6101: READ(SDAT.DAT)", calc::RunErrorCode::F6101), 1, ""},
      {"       5\r\n", "1.0\r\n2.0\r\n-1.0\r\n", report(6, "F6501: READ(ACEL.DAT)", calc::RunErrorCode::F6501), 1,
       "  .10000E+01\r\n  .60000E+01\r\n  .11000E+02\r\n"},
      {"       2\r\n", "1.0\r\n1.0.0\r\n", report(6, "F6103: READ(ACEL.DAT)", calc::RunErrorCode::F6103), 1,
       "  .10000E+01\r\n"},
      {"       2\r\n", "1.0\r\n4.0E38\r\n", report(6, "F6104: READ(ACEL.DAT)", calc::RunErrorCode::F6104), 1,
       "  .10000E+01\r\n"},
      // The square of 2.0E19 is beyond single precision: the store traps.
      {"       2\r\n", "1.0\r\n2.0E19\r\n",
       "\r\ndombral(7) : run-time error M6104: MATH\r\n- floating-point error: overflow\r\n", 132, "  .10000E+01\r\n"},
      // So is a sum beyond it.
      {"       3\r\n", "1.0E19\r\n1.3E19\r\n0\r\n",
       "\r\ndombral(8) : run-time error M6104: MATH\r\n- floating-point error: overflow\r\n", 132,
       "  .10000E+39\r\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    if (c.sdat != nullptr) dir.write("SDAT.DAT", c.sdat);
    if (c.acel != nullptr) dir.write("ACEL.DAT", c.acel);
    RunResult r = run(dir);
    EXPECT_EQ(r.err, c.err) << c.err;
    EXPECT_EQ(r.exit_status, c.status) << c.err;
    EXPECT_EQ(r.out, kNotice + "\r\n") << c.err;
    if (c.iaria == "-") {
      EXPECT_FALSE(dir.exists("IARIA.SAL")) << c.err;
    } else {
      EXPECT_EQ(dir.read("IARIA.SAL"), c.iaria) << c.err;
    }
  }
}

TEST(Dombral, FullDiskAndRefusedOutput) {
  ScratchDir dir;
  dir.write("SDAT.DAT", "     200\r\n");
  std::string acel;
  for (int k = 0; k < 200; ++k) acel += "      1.0000\r\n";
  dir.write("ACEL.DAT", acel);
  RunOptions limited;
  limited.file_size_limit = 1024;
  RunResult r = run(dir);
  ASSERT_EQ(r.exit_status, 0);
  r = testsupport::run_program(DOMBRAL_EXE, dir, limited);
  EXPECT_EQ(r.err, report(9, "F6422: WRITE(IARIA.SAL)", calc::RunErrorCode::F6422));
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(dir.read("IARIA.SAL").size(), 1024u);

  ScratchDir locked;
  locked.write("SDAT.DAT", "       1\r\n");
  locked.write("ACEL.DAT", "1.0\r\n");
  locked.write("IARIA.SAL", "kept\r\n");
  chmod(locked.file("IARIA.SAL").c_str(), 0444);
  RunOptions unprivileged;
  unprivileged.unprivileged = true;
  r = testsupport::run_program(DOMBRAL_EXE, locked, unprivileged);
  EXPECT_EQ(r.err, report(9, "F6421: WRITE(IARIA.SAL)", calc::RunErrorCode::F6421));
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(locked.read("IARIA.SAL"), "kept\r\n");
}

// A result linked to something that is not a regular file: nothing is cut, and what the system
// does with the writes decides the end of the run. The link itself stays as it was.
TEST(Dombral, ResultLinkedElsewhere) {
  struct Case {
    const char* target;
    int samples;  // 200 fill the buffer: the run writes it out while it goes on
    std::string err;
    int status;
  } cases[] = {
      {"/dev/null", 200, "", 0},
      {"/dev/full", 200, report(9, "F6422: WRITE(IARIA.SAL)", calc::RunErrorCode::F6422), 1},
      {"/dev/full", 1, report(12, "F6422: CLOSE(IARIA.SAL)", calc::RunErrorCode::F6422), 1},
      // Takes a number only: the record is rejected as invalid.
      {"/proc/self/clear_refs", 1, report(12, "F6423: CLOSE(IARIA.SAL)", calc::RunErrorCode::F6423), 1},
      // A dangling link: the file is missing, yet its name cannot be created.
      {"MISSING/IARIA.SAL", 1, report(4, "F6415: OPEN(IARIA.SAL)", calc::RunErrorCode::F6415), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + ", samples " + std::to_string(c.samples));
    if (c.target[0] == '/' && !std::filesystem::exists(c.target)) continue;  // not on this system
    ScratchDir dir;
    dir.write("SDAT.DAT", "     " + std::to_string(c.samples) + "\r\n");
    std::string acel;
    for (int k = 0; k < c.samples; ++k) acel += "      1.0000\r\n";
    dir.write("ACEL.DAT", acel);
    std::filesystem::create_symlink(c.target, dir.file("IARIA.SAL"));
    RunResult r = run(dir);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exit_status, c.status);
    EXPECT_EQ(r.out, kNotice + (c.status == 0 ? kStop : "\r\n"));
    EXPECT_EQ(std::filesystem::read_symlink(dir.file("IARIA.SAL")), c.target);
  }
}

}  // namespace
