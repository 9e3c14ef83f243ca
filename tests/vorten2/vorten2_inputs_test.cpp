// End-to-end runs of vorten2 on bad or borderline inputs: every failure ends the run with its
// report at the step that meets it, and "VORTEN.TRF" keeps what it held before the run.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "records/run_frame.hpp"
#include "soil/transfer_function.hpp"
#include "tests/support/run_program.hpp"
#include "tests/vorten2/reports.hpp"
#include "tests/vorten2/site_files.hpp"
#include "vorten2/positions.hpp"

namespace calc {
namespace {

using namespace calc::testing;
using namespace calc::positions;
using testsupport::RunOptions;
using testsupport::RunResult;
using testsupport::ScratchDir;

// Arbitrary text in the place of an older result: run_case compares the file byte for byte with
// it, so emptying or partly rewriting the file before the failure would show.
const std::string kOldTransfer = "OLD TRANSFER FUNCTION\r\n";

// What "VORTEN.TRF" holds after the run.
enum class Transfer {
  kept,    // it existed before the run and is unchanged
  absent,  // it did not exist and the run did not create it
};

// With these defaults the four parts fit together: three layers, of which two are soil, two curves
// for them, and a site that names CURVES.DAT, the name under which run_case writes the curves. A
// change that alters the number of soil layers has to supply matching curves as well. When
// site_bytes is set, changes to site have no effect on the run.
struct Inputs {
  std::string settings = settings_file(0.65, 0.02, 20.0);
  Site site;
  std::string curves = curve_file({kSoftCurve, kStiffCurve}, 2);
  std::optional<std::string> site_bytes;  // "VORTEN.DAT" itself in place of site
};

// The report is compared with the whole of standard error, so it must be the only thing the run
// writes there. File, index and math failures end with status 1, floating-point traps with the
// status trap_status gives for their kind. Setting prepare also makes the run unprivileged.
struct FailureCase {
  const char* what;
  std::function<void(Inputs&)> change;
  int status;
  std::string report;
  Transfer transfer = Transfer::kept;
  std::function<void(const ScratchDir&)> prepare = nullptr;  // after the files are written
};

void remove_file(const ScratchDir& dir, const char* name) { std::filesystem::remove(dir.file(name)); }

// The text must hold at least `count` CR LF line ends. The default site file has 21 lines: the
// header, 3 layers, the curve-file name and 16 spectrum values. So 3 lines stop before the last
// layer, 4 before the name and 20 before the last spectrum value.
std::string lines_of(const std::string& text, int count) {
  std::size_t end = 0;
  for (int k = 0; k < count; ++k) end = text.find("\r\n", end) + 2;
  return text.substr(0, end);
}

// A curve file for two soil layers whose first curve announces `count` points and holds
// `points_in_file` of them.
std::string curves_with_points(long long count, int points_in_file) {
  // Both layers take curve 1, so one curve completes the file. Announcing more points than the
  // file holds shows which check comes first: 1001 announced with 1000 present must fail on the
  // index, not at the end of the file. With 2147483647 points the next curve would start at 1 +
  // 2147483647, one more than a signed 32-bit integer holds, and that is reported before a point
  // is read.
  std::string bytes = line(i10(1)) + line(i10(1) + i10(1)) + line(i10(2) + i10(1)) + line(i10(count));
  for (int k = 1; k <= points_in_file; ++k) bytes += line(f10(0.0001 * k, 4) + f10(1.0) + f10(1.0));
  return bytes;
}

// The lambda keeps its own copy of the bytes, since it is called long after the argument is gone.
auto curves_change(std::string bytes) {
  return [bytes](Inputs& in) { in.curves = bytes; };
}

// Each case gets its own directory, so nothing a case removes, locks or leaves behind reaches the
// next one. The change acts on the inputs before they are written, prepare on the files
// afterwards; a missing file can therefore only come from prepare.
void run_case(const FailureCase& c) {
  SCOPED_TRACE(c.what);
  ScratchDir dir;
  Inputs inputs;
  c.change(inputs);
  dir.write("VORTEN2.INI", inputs.settings);
  dir.write("VORTEN.DAT", inputs.site_bytes.value_or(site_file(inputs.site)));
  dir.write("CURVES.DAT", inputs.curves);
  if (c.transfer == Transfer::kept) dir.write("VORTEN.TRF", kOldTransfer);
  RunOptions options;
  if (c.prepare) {
    c.prepare(dir);
    // A directory without write permission does not stop a superuser from creating files, so the
    // case of the transfer file that cannot be created needs a run without privileges.
    options.unprivileged = true;
  }
  RunResult r = testsupport::run_program(VORTEN2_EXE, dir, options);
  EXPECT_EQ(r.exit_status, c.status);
  // The same text is expected even when the settings file is missing: the notice comes before the
  // first file is opened, and a failed run never prints the stop message.
  EXPECT_EQ(r.out, kNoticeThenFailure);
  EXPECT_EQ(r.err, c.report);
  if (c.transfer == Transfer::kept) {
    EXPECT_EQ(dir.read("VORTEN.TRF"), kOldTransfer);
  } else {
    EXPECT_FALSE(dir.exists("VORTEN.TRF"));
  }
}

auto site_change(std::function<void(Site&)> f) {
  return [f](Inputs& in) { f(in.site); };
}

TEST(Vorten2Inputs, SettingsAndSiteFileFailures) {
  const int invalid = trap_status(FloatTrapKind::invalid);
  const int divide = trap_status(FloatTrapKind::divide_by_zero);
  const int overflow = trap_status(FloatTrapKind::overflow);
  const FailureCase cases[] = {
      {"settings missing, site file missing too", [](Inputs&) {}, 1,
       file_report(kOpenSettings, RunErrorCode::F6416, "OPEN", "VORTEN2.INI"), Transfer::absent,
       [](const ScratchDir& d) {
         // With both files gone, the report must name the settings file, which fixes the order in
         // which the two are opened.
         remove_file(d, "VORTEN2.INI");
         remove_file(d, "VORTEN.DAT");
       }},
      {"settings empty", [](Inputs& in) { in.settings = ""; }, 1,
       file_report(kReadSettings, RunErrorCode::F6501, "READ", "VORTEN2.INI")},
      {"settings malformed", [](Inputs& in) { in.settings = line(f10(0.65) + "    0.02x"); }, 1,
       file_report(kReadSettings, RunErrorCode::F6103, "READ", "VORTEN2.INI")},
      {"site file missing", [](Inputs&) {}, 1,
       file_report(kOpenProfile, RunErrorCode::F6416, "OPEN", "VORTEN.DAT"), Transfer::absent,
       [](const ScratchDir& d) { remove_file(d, "VORTEN.DAT"); }},
      {"transfer file cannot be created", [](Inputs&) {}, 1,
       file_report(kOpenTransfer, RunErrorCode::F6414, "OPEN", "VORTEN.TRF"), Transfer::absent,
       [](const ScratchDir& d) { chmod(d.path().c_str(), 0555); }},
      {"site file empty", [](Inputs& in) { in.site_bytes = ""; }, 1,
       file_report(kReadHeader, RunErrorCode::F6501, "READ", "VORTEN.DAT")},
      {"site file ends before a layer", [](Inputs& in) { in.site_bytes = lines_of(site_file(in.site), 3); },
       1, file_report(kReadLayer, RunErrorCode::F6501, "READ", "VORTEN.DAT")},
      {"site file ends before the curve-file name",
       [](Inputs& in) { in.site_bytes = lines_of(site_file(in.site), 4); }, 1,
       file_report(kReadCurveFileName, RunErrorCode::F6501, "READ", "VORTEN.DAT")},
      {"site file ends before the last spectrum value",
       [](Inputs& in) { in.site_bytes = lines_of(site_file(in.site), 20); }, 1,
       file_report(kReadSpectrum, RunErrorCode::F6501, "READ", "VORTEN.DAT")},
      {"malformed header",
       [](Inputs& in) { in.site_bytes = line(f10(25.0) + "       16x" + i10(3)) + site_file(in.site); }, 1,
       file_report(kReadHeader, RunErrorCode::F6101, "READ", "VORTEN.DAT")},
      {"malformed layer",
       [](Inputs& in) {
         const std::string good = site_file(in.site);
         in.site_bytes =
             lines_of(good, 2) + line(f10(300.0) + "     1.2.3") + good.substr(lines_of(good, 3).size());
       },
       1, file_report(kReadLayer, RunErrorCode::F6103, "READ", "VORTEN.DAT")},
      {"spectrum value beyond single precision", site_change([](Site& s) {
         // The spectrum has to be filled here first: left empty, it is generated only while the
         // file is written, and there would be no element to overwrite. 4e38 is above the largest
         // single value, about 3.4e38, and real10 writes it in exponent form.
         s.spectrum = smooth_spectrum(s.max_frequency, s.frequency_count);
         s.spectrum[7] = 4e38;
       }),
       1, file_report(kReadSpectrum, RunErrorCode::F6104, "READ", "VORTEN.DAT")},
      {"21 layers", site_change([](Site& s) {
         // The header announces 21 layers but only 20 are written. The line after them is the
         // curve-file name, so reading it as a layer would give another report; the index has to
         // be refused first.
         s.layer_count = 21;
         s.layers.resize(20, s.layers[0]);
       }),
       1, index_report(kReadLayer, RunErrorCode::F6096)},
      {"no layer", site_change([](Site& s) { s.layer_count = 0; }), 1,
       index_report(kSoilThickness, RunErrorCode::F6096)},
      {"layer count -32768", site_change([](Site& s) { s.layer_count = -32768; }), 1,
       index_report(kSoilThickness, RunErrorCode::F6096)},
      {"layer count -32769", site_change([](Site& s) { s.layer_count = -32769; }), 1,
       index_report(kSoilThickness, RunErrorCode::F6099)},
      {"no frequency", site_change([](Site& s) { s.frequency_count = 0; }), divide,
       trap_report(kFrequencyStep, FloatTrapKind::divide_by_zero)},
      {"no frequency and max_frequency 0", site_change([](Site& s) {
         // Zero divided by zero is an invalid operation, while the case before, 25 divided by
         // zero, is a division by zero.
         s.frequency_count = 0;
         s.max_frequency = 0;
       }),
       invalid, trap_report(kFrequencyStep, FloatTrapKind::invalid)},
      {"16385 frequencies", site_change([](Site& s) {
         // An explicit spectrum is needed to stay one value short of the announced count; the
         // generated one would follow frequency_count. The report must be the index, not the end
         // of the file.
         s.spectrum = smooth_spectrum(s.max_frequency, 16384);
         s.frequency_count = 16385;
       }),
       1, index_report(kReadSpectrum, RunErrorCode::F6096)},
      {"negative frequency count", site_change([](Site& s) { s.frequency_count = -3; }), 1,
       index_report(kMomentEndTerms, RunErrorCode::F6096)},
      {"frequency count -40000", site_change([](Site& s) { s.frequency_count = -40000; }), 1,
       index_report(kMomentEndTerms, RunErrorCode::F6099)},
      {"spectrum of zeros, curve file missing", site_change([](Site& s) {
         // The zeros must be given explicitly, because an empty spectrum means the smooth one. The
         // missing curve file shows that the cycle count is computed before that file is opened.
         s.spectrum.assign(static_cast<std::size_t>(s.frequency_count), 0.0);
         s.curve_file_name = "MISSING.DAT";
       }),
       invalid, trap_report(kCycleCount, FloatTrapKind::invalid)},
      {"thickness sum beyond single precision",
       [](Inputs& in) {
         // Each thickness fits in single precision, but their sum of 6.0e38 does not. The file
         // stops after two of the three announced layers, so the sum must trap as the second is
         // added, before the third is read.
         in.site_bytes = line(f10(25.0) + i10(16) + i10(3) + f10(250.0)) +
                         line(f10(180.0) + f10(17.5) + e10(3.0e38) + f10(5.0)) +
                         line(f10(300.0) + f10(19.0) + e10(3.0e38) + f10(3.0));
       },
       overflow, trap_report(kSumThickness, FloatTrapKind::overflow)},
      {"scale factor beyond single precision", site_change([](Site& s) {
         // The target itself still fits in single precision; only its quotient with the tiny peak
         // of this spectrum overflows. 0.001 is the smallest positive value that three decimals
         // can show.
         s.target_peak_acceleration = 3.0e38;
         s.spectrum.assign(static_cast<std::size_t>(s.frequency_count), 0.001);
       }),
       overflow, trap_report(kScaleFactor, FloatTrapKind::overflow)},
  };
  for (const FailureCase& c : cases) run_case(c);
}

TEST(Vorten2Inputs, CurveFileFailures) {
  // Two curves are announced but only layer 1 has its record, so a case can append a bad record
  // for layer 2 or let the file end there.
  const std::string head = line(i10(2)) + line(i10(1) + i10(1));
  const std::string layer_records = head + line(i10(2) + i10(2));
  // The file is complete, with one point in each curve, so neither its end nor the limit on points
  // can be met before the limit on curves.
  std::string twenty_one_curves = line(i10(21)) + line(i10(1) + i10(1)) + line(i10(2) + i10(2));
  for (int c = 1; c <= 21; ++c) twenty_one_curves += line(i10(1)) + line(f10(0.001, 4) + f10(1.0) + f10(1.0));
  const std::string point = line(f10(0.001, 4) + f10(1.0) + f10(1.0));
  // A count of -3 for curve 1 puts the start of curve 2 at 1 - 3 = -2, so the first point of curve
  // 2 falls below position 1. The explicit length 15 keeps the NUL and what follows it in the
  // name; without it the string would end at the NUL.
  const FailureCase cases[] = {
      {"curve file missing", site_change([](Site& s) { s.curve_file_name = "   MISSING.DAT"; }), 1,
       file_report(kOpenCurveFile, RunErrorCode::F6416, "OPEN", "MISSING.DAT")},
      // Cut at its NUL the name would be "CURVES.DAT", which is there.
      {"a NUL inside the curve-file name",
       site_change([](Site& s) { s.curve_file_name = std::string("CURVES.DAT\0.OLD", 15); }), 1,
       file_report(kOpenCurveFile, RunErrorCode::F6412, "OPEN", std::string("CURVES.DAT\0.OLD", 15))},
      {"curve file empty", curves_change(""), 1,
       file_report(kReadCurveCount, RunErrorCode::F6501, "READ", "CURVES.DAT")},
      {"too few layer-curve records", curves_change(head), 1,
       file_report(kReadLayerCurve, RunErrorCode::F6501, "READ", "CURVES.DAT")},
      {"malformed curve number", curves_change(head + line(i10(2) + "        2x")), 1,
       file_report(kReadLayerCurve, RunErrorCode::F6101, "READ", "CURVES.DAT")},
      {"layer number beyond 16 bits", curves_change(head + line(i10(40000) + i10(2))), 1,
       index_report(kReadLayerCurve, RunErrorCode::F6099)},
      {"layer number 0", curves_change(head + line(i10(0) + i10(2))), 1,
       index_report(kReadLayerCurve, RunErrorCode::F6096)},
      {"layer number 21", curves_change(head + line(i10(21) + i10(2))), 1,
       index_report(kReadLayerCurve, RunErrorCode::F6096)},
      {"a curve missing", curves_change(layer_records + line(i10(1)) + point), 1,
       file_report(kReadPointCount, RunErrorCode::F6501, "READ", "CURVES.DAT")},
      {"a point missing", curves_change(curves_with_points(3, 2)), 1,
       file_report(kReadCurvePoint, RunErrorCode::F6501, "READ", "CURVES.DAT")},
      {"21 curves", curves_change(twenty_one_curves), 1, index_report(kCurveStart, RunErrorCode::F6096)},
      {"point positions beyond 32 bits", curves_change(curves_with_points(2147483647, 0)), 1,
       index_report(kCurveStart, RunErrorCode::F6099)},
      {"a 1001st point", curves_change(curves_with_points(1001, 1000)), 1,
       index_report(kReadCurvePoint, RunErrorCode::F6096)},
      {"a position below 1 after a negative point count",
       curves_change(layer_records + line(i10(-3)) + line(i10(2)) + point + point), 1,
       index_report(kReadCurvePoint, RunErrorCode::F6096)},
      {"negative modulus ratio",
       curves_change(layer_records + line(i10(1)) + line(f10(0.001, 4) + f10(-0.5) + f10(1.0))), 1,
       math_report(kCurvePointValues, "sqrt", MathErrorType::DOMAIN)},
  };
  for (const FailureCase& c : cases) run_case(c);
}

TEST(Vorten2Inputs, IterationFailures) {
  // A strain ratio or target of 0 makes the effective strain 0, and the convergence quotient
  // (strain - previous) / strain becomes 0 / 0 in the first pass. With one soil layer of thickness
  // 0 the column is still 10 thick, so the trap comes in the transfer function and not in the
  // strain.
  const FailureCase cases[] = {
      {"strain ratio 0", [](Inputs& in) { in.settings = settings_file(0.0, 0.02, 20.0); },
       trap_status(FloatTrapKind::invalid), trap_report(kConvergenceTest, FloatTrapKind::invalid)},
      {"target peak 0", site_change([](Site& s) { s.target_peak_acceleration = 0; }),
       trap_status(FloatTrapKind::invalid), trap_report(kConvergenceTest, FloatTrapKind::invalid)},
      {"soil column of thickness 0", site_change([](Site& s) {
         // The soil thicknesses 5 and -5 add up to 0, and the effective strain divides a nonzero
         // displacement by that sum.
         s.layers = {{180.0, 17.5, 5.0, 5.0}, {300.0, 19.0, -5.0, 3.0}, {800.0, 22.0, 0.0, 2.0}};
       }),
       trap_status(FloatTrapKind::divide_by_zero),
       trap_report(kEffectiveStrain, FloatTrapKind::divide_by_zero)},
      {"zero thickness of a soil layer", site_change([](Site& s) { s.layers[0].thickness = 0; }),
       trap_status(FloatTrapKind::invalid), trap_report(kTransferPositionBase + 15, FloatTrapKind::invalid)},
  };
  for (const FailureCase& c : cases) run_case(c);
}

// The capacities are reached, not exceeded: 16384 frequencies, curves of 1000 points in all.
TEST(Vorten2Inputs, FullCapacitiesAreAccepted) {
  struct Case {
    const char* what;
    std::function<void(Inputs&)> change;
    long long records;
  };
  // The two curves hold 600 + 400 points, exactly 1000 together. Strains rise by 0.0001 and stay
  // distinct in four decimals, and the modulus ratio falls no lower than 1 - 0.0008 * 600 = 0.52,
  // so its square root is defined.
  std::string thousand_points = line(i10(2)) + line(i10(1) + i10(1)) + line(i10(2) + i10(2));
  for (int count : {600, 400}) {
    thousand_points += line(i10(count));
    for (int k = 1; k <= count; ++k) {
      thousand_points += line(f10(0.0001 * k, 4) + f10(1.0 - 0.0008 * k, 4) + f10(1.0 + 0.004 * k, 4));
    }
  }
  const Case cases[] = {
      {"16384 frequencies",
       [](Inputs& in) {
         // layer_count stays at -1, so the header takes 2 from the shortened list. One soil layer
         // is left, and the curve file is rebuilt with one layer record and one curve.
         in.site.frequency_count = 16384;
         in.site.layers = {{180.0, 17.5, 6.0, 5.0}, {800.0, 22.0, 0.0, 2.0}};
         in.curves = curve_file({kSoftCurve}, 1);
       },
       16384},
      {"1000 curve points", curves_change(thousand_points), 16},
  };
  // No old transfer file is written here, so the one measured below must come from the run.
  // site_bytes is not looked at, so a case has to change site itself.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    Inputs inputs;
    c.change(inputs);
    dir.write("VORTEN2.INI", inputs.settings);
    dir.write("VORTEN.DAT", site_file(inputs.site));
    dir.write("CURVES.DAT", inputs.curves);
    RunResult r = testsupport::run_program(VORTEN2_EXE, dir);
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, kNotice + kStop);
    EXPECT_EQ(r.err, "");
    // Only the size is checked, at 22 bytes a record: 16 * 22 = 352 bytes for the second case.
    EXPECT_EQ(dir.read("VORTEN.TRF").size(), static_cast<std::size_t>(c.records * 22));
  }
}

}  // namespace
}  // namespace calc
