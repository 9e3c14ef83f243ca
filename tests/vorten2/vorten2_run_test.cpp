// End-to-end runs of vorten2 that complete, or end at the pass bound: the converged transfer
// function, its relation to vorten's, the thickness of the soil column, the file-name prompt.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "records/fixed_column_io.hpp"
#include "records/run_frame.hpp"
#include "tests/support/run_program.hpp"
#include "tests/vorten2/reports.hpp"
#include "tests/vorten2/site_files.hpp"
#include "vorten2/curve_file.hpp"
#include "vorten2/iteration_settings.hpp"
#include "vorten2/positions.hpp"
#include "vorten2/strain_iteration.hpp"
#include "vorten2/strain_run.hpp"

namespace calc {
namespace {

using namespace calc::testing;
using testsupport::crlf_lines;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;

RunResult run_vorten2(const ScratchDir& dir, const RunOptions& options = {}) {
  return testsupport::run_program(VORTEN2_EXE, dir, options);
}

std::string example_file(const std::string& name) {
  std::ifstream in(std::string(EXAMPLES_DIR) + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_example(const ScratchDir& dir) {
  for (const char* name : {"VORTEN2.INI", "VORTEN.DAT", "CURVES.DAT"}) dir.write(name, example_file(name));
}

// Two soil layers with curves over a half-space, on 16 frequencies.
void write_small_site(const ScratchDir& dir, double tolerance, Site site = {}) {
  dir.write("VORTEN2.INI", settings_file(0.65, tolerance, 20.0));
  dir.write("VORTEN.DAT", site_file(site));
  dir.write("CURVES.DAT", curve_file({kSoftCurve, kStiffCurve}, 2));
}

// The strain iteration replayed in this process with the program's own steps, from the inputs in
// `dir`: reads them, repeats the pass until the strain converges and writes "VORTEN.TRF" there.
int replay_iteration(const ScratchDir& dir) {
  auto state = std::make_unique<StrainRunState>();
  StrainRunState& s = *state;
  char previous_directory[4096];
  EXPECT_NE(getcwd(previous_directory, sizeof previous_directory), nullptr);
  EXPECT_EQ(chdir(dir.path().c_str()), 0);
  read_iteration_settings(s.settings);
  read_site_data(s);
  scale_input_spectrum(s);
  read_curve_file(std::string_view(s.curve_file_name.data(), s.curve_file_name.size()), s.layer_count - 1,
                  s.curves);
  int passes = 1;
  while (!run_strain_pass(s)) {
    prepare_next_pass(s);
    ++passes;
  }
  write_transfer_file(s);
  close_all_files();
  EXPECT_EQ(chdir(previous_directory), 0);
  return passes;
}

TEST(Vorten2Run, ExampleConvergesAfterSeveralPasses) {
  ScratchDir dir;
  write_example(dir);
  RunResult r = run_vorten2(dir);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, kNotice + kStop);
  EXPECT_EQ(r.err, "");
  const std::string transfer = dir.read("VORTEN.TRF");
  const auto lines = crlf_lines(transfer);
  ASSERT_EQ(lines.size(), 1024u);
  for (const auto& l : lines) EXPECT_EQ(l.size(), 20u);
  EXPECT_EQ(transfer.substr(transfer.size() - 2), "\r\n");

  ScratchDir replay;
  write_example(replay);
  EXPECT_GE(replay_iteration(replay), 3);
  EXPECT_EQ(transfer, replay.read("VORTEN.TRF"));
}

// A tolerance above 1 ends after the first pass: the transfer function of the initial profile,
// the same bytes as vorten writes; a tolerance of exactly 1 takes a second pass at least.
TEST(Vorten2Run, ToleranceAboveOneGivesTheLinearTransferFunction) {
  for (bool example : {true, false}) {
    ScratchDir dir;
    if (example) {
      write_example(dir);
      dir.write("VORTEN2.INI", settings_file(0.65, 1.001, 20.0));
    } else {
      write_small_site(dir, 1.001);
    }
    RunResult r = run_vorten2(dir);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    const std::string strain_compatible = dir.read("VORTEN.TRF");
    ScratchDir linear;
    linear.write("VORTEN.DAT", dir.read("VORTEN.DAT"));
    ASSERT_EQ(testsupport::run_program(VORTEN_EXE, linear).exit_status, 0);
    EXPECT_EQ(strain_compatible, linear.read("VORTEN.TRF")) << "example " << example;

    dir.write("VORTEN2.INI", settings_file(0.65, 1.0, 20.0));
    EXPECT_EQ(run_vorten2(dir).exit_status, 0);
    EXPECT_NE(dir.read("VORTEN.TRF"), strain_compatible);
    EXPECT_GE(replay_iteration(dir), 2);
  }
}

// The half-space's thickness goes through the running sum of the thicknesses: soil layers 5.0
// and 7.5 over a half-space of thickness 1.0E8 make a column 16.0 thick, not 12.5. The strain
// is strain_ratio * peak / thickness, so 1.0 over 16.0 gives the same bytes as 0.78125 over 12.5.
TEST(Vorten2Run, SoilThicknessKeepsTheHalfSpaceRounding) {
  auto run_with = [](double strain_ratio, double half_space_thickness) {
    ScratchDir dir;
    Site site;
    site.layers = {
        {150.0, 17.0, 5.0, 5.0}, {220.0, 18.0, 7.5, 4.0}, {700.0, 22.0, half_space_thickness, 2.0}};
    dir.write("VORTEN2.INI", settings_file(strain_ratio, 0.01, 20.0));
    std::string data = site_file(site);
    dir.write("VORTEN.DAT", data);
    dir.write("CURVES.DAT", curve_file({kSoftCurve, kSoftCurve}, 2));
    RunResult r = run_vorten2(dir);
    EXPECT_EQ(r.exit_status, 0) << r.err;
    return dir.read("VORTEN.TRF");
  };
  const std::string deep_half_space = run_with(1.0, 1.0e8);
  EXPECT_EQ(deep_half_space, run_with(0.78125, 0.0));
  EXPECT_NE(deep_half_space, run_with(1.0, 0.0));
}

// A column without soil layers: every input is read, the curve file in full, then amplitude 1.
TEST(Vorten2Run, OnlyTheHalfSpace) {
  ScratchDir dir;
  Site site;
  site.layers = {{800.0, 22.0, 0.0, 2.0}};
  site.frequency_count = 5;
  dir.write("VORTEN2.INI", settings_file(0.65, 0.02, 20.0));
  dir.write("VORTEN.DAT", site_file(site));
  dir.write("CURVES.DAT", curve_file({kSoftCurve, kStiffCurve}, 0));
  RunResult r = run_vorten2(dir);
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_EQ(r.out, kNotice + kStop);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(dir.read("VORTEN.TRF"), unit_transfer_file(5));

  // The second curve lacks its last point: the run ends there, with nothing written.
  std::string short_curves = curve_file({kSoftCurve, kStiffCurve}, 0);
  short_curves.resize(short_curves.size() - 32);
  dir.write("CURVES.DAT", short_curves);
  dir.write("VORTEN.TRF", "OLD\r\n");
  r = run_vorten2(dir);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, file_report(positions::kReadCurvePoint, RunErrorCode::F6501, "READ", "CURVES.DAT"));
  EXPECT_EQ(dir.read("VORTEN.TRF"), "OLD\r\n");

  // Without its curve file the run ends at the opening, even with no soil layer to use a curve.
  std::filesystem::remove(dir.file("CURVES.DAT"));
  r = run_vorten2(dir);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.err, file_report(positions::kOpenCurveFile, RunErrorCode::F6416, "OPEN", "CURVES.DAT"));
  EXPECT_EQ(dir.read("VORTEN.TRF"), "OLD\r\n");
}

// A blank curve-file name is answered by the next command-line argument, else by standard input
// after the prompt, which is repeated while the reply is blank.
TEST(Vorten2Run, BlankCurveFileNamePrompts) {
  ScratchDir dir;
  Site site;
  site.curve_file_name = "          ";
  write_small_site(dir, 0.02, site);
  RunOptions argument;
  argument.args = {"CURVES.DAT"};
  RunResult with_argument = run_vorten2(dir, argument);
  EXPECT_EQ(with_argument.exit_status, 0) << with_argument.err;
  EXPECT_EQ(with_argument.out, kNotice + kStop);
  const std::string transfer = dir.read("VORTEN.TRF");

  ScratchDir prompted;
  write_small_site(prompted, 0.02, site);
  RunOptions reply;
  reply.stdin_bytes = "   \nCURVES.DAT\n";
  RunResult r = run_vorten2(prompted, reply);
  const std::string prompt = "File name missing or blank - please enter file name\r\nUNIT 5? ";
  EXPECT_EQ(r.exit_status, 0) << r.err;
  EXPECT_EQ(r.out, kNotice + "\r\n" + prompt + prompt + kStop);
  EXPECT_EQ(prompted.read("VORTEN.TRF"), transfer);

  // With a name: leading blanks are not part of it.
  ScratchDir named;
  site.curve_file_name = "   CURVES.DAT";
  write_small_site(named, 0.02, site);
  EXPECT_EQ(run_vorten2(named).exit_status, 0);
  EXPECT_EQ(named.read("VORTEN.TRF"), transfer);
}

// Only the half-space, on five frequencies, with a blank curve-file name: the records stay in the
// buffer of "VORTEN.TRF" until the run end writes them out.
void write_half_space_site(const ScratchDir& dir) {
  Site site;
  site.layers = {{800.0, 22.0, 0.0, 2.0}};
  site.frequency_count = 5;
  site.curve_file_name = "          ";
  dir.write("VORTEN2.INI", settings_file(0.65, 0.02, 20.0));
  dir.write("VORTEN.DAT", site_file(site));
  dir.write("CURVES.DAT", curve_file({kSoftCurve}, 0));
}

const std::string kPrompt = "File name missing or blank - please enter file name\r\nUNIT 5? ";

// A console that can take no more ends the run as a console line written in part does, wherever
// it happens, and the run end still writes out and closes "VORTEN.TRF".
TEST(Vorten2Run, AConsoleThatGoesAwayEndsTheRunAndKeepsTheRecords) {
  struct Case {
    const char* what;
    RunOptions options;
    std::string out;
    std::string err;
    std::optional<std::string> transfer;  // absent: not created
  };
  RunOptions reader_leaves_after_prompt;
  reader_leaves_after_prompt.stdout_closed_after = kPrompt;
  RunOptions no_reader;
  no_reader.stdout_closed_after = "";
  RunOptions full_device;
  full_device.stdout_file = "/dev/full";
  const Case cases[] = {
      {"the reader leaves after the prompt", reader_leaves_after_prompt, kNotice + "\r\n" + kPrompt,
       file_report(positions::kWriteUnitRecords, RunErrorCode::F6422, "WRITE", "CON"), unit_transfer_file(5)},
      {"no reader from the start", no_reader, "",
       file_report(positions::kWriteNotice, RunErrorCode::F6422, "WRITE", "CON"), std::nullopt},
      {"standard output on /dev/full", full_device, "",
       file_report(positions::kWriteNotice, RunErrorCode::F6422, "WRITE", "CON"), std::nullopt},
  };
  for (Case c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_half_space_site(dir);
    c.options.stdin_bytes = "CURVES.DAT\n";
    const RunResult r = run_vorten2(dir, c.options);
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    if (c.transfer) {
      EXPECT_EQ(dir.read("VORTEN.TRF"), *c.transfer);
    } else {
      EXPECT_FALSE(dir.exists("VORTEN.TRF"));
    }
  }
}

// Only the first 79 characters of a reply count, and the rest costs no memory: a reply of 8 MiB
// without a line end runs as the name alone does, at the same peak of memory. (The replies come
// from files written piece by piece: the peak of a child counts this process as it was when the
// child started.) A NUL in a reply refuses the name.
TEST(Vorten2Run, APromptReplyCountsItsFirst79Characters) {
  const std::string name = std::string(75, 'C') + ".DAT";
  RunResult runs[2];
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k == 0 ? "short reply" : "8 MiB reply");
    ScratchDir dir;
    write_half_space_site(dir);
    std::filesystem::rename(dir.file("CURVES.DAT"), dir.file(name));
    if (k == 0) {
      dir.write("REPLY", name + "\r\n");
    } else {
      std::ofstream reply(dir.file("REPLY"), std::ios::binary);
      reply << name;
      const std::string piece(64 * 1024, 'X');
      for (int n = 0; n < 128; ++n) reply.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    }
    RunOptions options;
    options.stdin_file = "REPLY";
    runs[k] = run_vorten2(dir, options);
    EXPECT_EQ(runs[k].exit_status, 0) << runs[k].err;
    EXPECT_EQ(runs[k].out, kNotice + "\r\n" + kPrompt + kStop);
    EXPECT_EQ(dir.read("VORTEN.TRF"), unit_transfer_file(5));
  }
  EXPECT_LT(runs[1].peak_memory_kib, runs[0].peak_memory_kib + 1024);

  // Cut at its NUL the reply would name "CURVES.DAT", which is there.
  ScratchDir dir;
  write_half_space_site(dir);
  RunOptions nul_reply;
  nul_reply.stdin_bytes = std::string("CURVES.DAT\0X\n", 13);
  const RunResult r = run_vorten2(dir, nul_reply);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, kNotice + "\r\n" + kPrompt + "\r\n");
  EXPECT_EQ(r.err, file_report(positions::kOpenCurveFile, RunErrorCode::F6412, "OPEN",
                               std::string("CURVES.DAT\0X", 12)));
  EXPECT_EQ(dir.read("VORTEN.TRF"), "");
}

// A tolerance of 0 is never undercut: the strain settles on one value after a few passes, and
// from there every pass would repeat the one before. The run ends at the first repetition with a
// failure report; "VORTEN.TRF" stays as it was.
TEST(Vorten2Run, RepeatingStrainEndsTheRun) {
  ScratchDir dir;
  write_small_site(dir, 0.0);
  dir.write("VORTEN.TRF", "OLD\r\n");
  RunResult r = run_vorten2(dir);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, kNoticeThenFailure);
  EXPECT_EQ(r.err, failure_report(positions::kPassBound, RunErrorCode::F6990,
                                  "effective strain repeats after 7 passes without converging"));
  EXPECT_EQ(dir.read("VORTEN.TRF"), "OLD\r\n");
}

// A strain that creeps: the first layer's modulus drops steeply between 0.02% and 0.04% strain,
// and at this target (tuned to the fourth decimal) the strain works its way through the drop a
// little further on every pass, so that no pass repeats an earlier one before the pass bound.
TEST(Vorten2Run, CreepingStrainEndsAtThePassBound) {
  ScratchDir dir;
  Site site;
  site.target_peak_acceleration = 250.0045;
  site.target_decimals = 4;
  const Curve drop = {{0.0001, 1.0, 1.0}, {0.02, 1.0, 1.0}, {0.04, 0.3395, 1.0}, {1.0, 0.3395, 1.0}};
  dir.write("VORTEN2.INI", settings_file(0.65, 0.0, 20.0));
  dir.write("VORTEN.DAT", site_file(site));
  dir.write("CURVES.DAT", curve_file({drop, kStiffCurve}, 2));
  dir.write("VORTEN.TRF", "OLD\r\n");
  const auto start = std::chrono::steady_clock::now();
  RunResult r = run_vorten2(dir);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, kNoticeThenFailure);
  EXPECT_EQ(r.err, failure_report(positions::kPassBound, RunErrorCode::F6990,
                                  "effective strain did not converge after 1000 passes"));
  EXPECT_EQ(dir.read("VORTEN.TRF"), "OLD\r\n");
  EXPECT_LT(elapsed, std::chrono::seconds(20));
}

// A soft clay column whose curves end at 1% strain, shaken harder and harder: its first mode
// moves down while the strain grows and stays down once the strain passes 1%, where every layer
// holds the last point of its curve; it never goes back to the small-strain result.
TEST(Vorten2Run, StrongShakingHoldsTheCurvesAtTheirLastPoints) {
  Site site;
  site.max_frequency = 10.0;
  site.frequency_count = 256;
  site.layers = {{70.0, 16.0, 8.0, 3.0}, {90.0, 16.5, 8.0, 3.0}, {110.0, 17.0, 8.0, 3.0}, {800.0, 22.0, 0.0, 1.0}};
  // An input rich in long periods: a corner at 0.3 Hz, falling off above 5 Hz.
  for (long long j = 1; j <= site.frequency_count; ++j) {
    const double f = static_cast<double>(j) * site.max_frequency / static_cast<double>(site.frequency_count);
    site.spectrum.push_back(1000.0 * f * f / (0.09 + f * f) / (1.0 + f / 5.0));
  }
  auto transfer_at = [&site](double target_g, double tolerance) {
    ScratchDir dir;
    site.target_peak_acceleration = 981.0 * target_g;
    dir.write("VORTEN2.INI", settings_file(0.65, tolerance, 20.0));
    dir.write("VORTEN.DAT", site_file(site));
    dir.write("CURVES.DAT", curve_file({kSoftCurve, kSoftCurve, kSoftCurve}, 3));
    RunResult r = run_vorten2(dir);
    EXPECT_EQ(r.exit_status, 0) << target_g << r.err;
    return dir.read("VORTEN.TRF");
  };
  // The frequency index of the first peak of the amplitude.
  auto first_mode = [](const std::string& transfer) {
    const auto lines = crlf_lines(transfer);
    for (std::size_t j = 1; j + 1 < lines.size(); ++j) {
      const double amplitude = std::stod(lines[j].substr(0, 10));
      if (amplitude > std::stod(lines[j - 1].substr(0, 10)) && amplitude >= std::stod(lines[j + 1].substr(0, 10))) {
        return j + 1;
      }
    }
    return std::size_t{0};
  };
  const std::size_t linear = first_mode(transfer_at(0.05, 1.001));
  ASSERT_GT(linear, 0u);
  std::size_t previous = linear;
  for (double target_g : {0.05, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.8, 1.0}) {
    const std::size_t mode = first_mode(transfer_at(target_g, 0.02));
    EXPECT_LE(mode, previous) << target_g;
    previous = mode;
  }
  EXPECT_LT(previous, linear / 2);
  // From 0.5 g on the strain lies beyond 1% from the first pass on: the same column at every target.
  EXPECT_EQ(transfer_at(0.5, 0.02), transfer_at(1.0, 0.02));
}

// The disk fills while the converged records are written: the report names the write, the file
// keeps what the system stored.
TEST(Vorten2Run, DiskFullWhileWritingTheTransferFile) {
  ScratchDir complete;
  Site site;
  site.frequency_count = 64;  // 1408 bytes: the buffer is written out while records are written
  write_small_site(complete, 0.02, site);
  ASSERT_EQ(run_vorten2(complete).exit_status, 0);
  const std::string transfer = complete.read("VORTEN.TRF");

  ScratchDir dir;
  write_small_site(dir, 0.02, site);
  RunOptions small_disk;
  small_disk.file_size_limit = 500;
  RunResult r = run_vorten2(dir, small_disk);
  EXPECT_EQ(r.exit_status, 1);
  EXPECT_EQ(r.out, kNoticeThenFailure);
  EXPECT_EQ(r.err, file_report(positions::kWriteTransfer, RunErrorCode::F6422, "WRITE", "VORTEN.TRF"));
  EXPECT_EQ(dir.read("VORTEN.TRF"), transfer.substr(0, 500));
}

}  // namespace
}  // namespace calc
