// A small program that drives the run frame and the record facility through
// one scenario, so that the tests can watch a real process: its console
// bytes, its files and its exit status.
//
//   frame_driver SCENARIO [arguments for the file-name prompt...]
#include <cstring>
#include <string>
#include <string_view>

#include "records/ext.hpp"
#include "records/fixed_column_io.hpp"
#include "records/math_functions.hpp"
#include "records/run_frame.hpp"

using namespace calc;

namespace {

// Values the optimiser cannot see through.
volatile float g_zero = 0.0f;
volatile float g_one = 1.0f;
// Close to the largest single, about 3.4e38, so dividing it by 0.001 leaves the single range.
volatile float g_big = 3.0e38f;
// Results are stored here because a volatile store keeps the compiler from dropping the division
// that should trap.
volatile long double g_value = 0;

const RecordLayout kOneReal("(E12.5)");
const RecordLayout kTwoReals("(8F10.4)");
const RecordLayout kReal("(F10.3)");

void notice() { console_notice({"", "", "  LINEA DE AVISO", ""}); }

// A scenario is meant to end the process through stop_run or a run-time error. The number given to
// at() is the statement position that a report names, which tells one failure from another. An
// unknown scenario matches no branch and returns 2, like a missing argument.
int run(std::string_view scenario) {
  if (scenario == "notice-stop") {
    notice();
    stop_run();
  }
  if (scenario == "stop-without-notice") stop_run();
  if (scenario == "notice-79") {
    // The lengths are 79, twice 79 and 79 plus one, which shows the console output at exact
    // multiples and one character past.
    notice_line(std::string(79, 'a'));
    notice_line(std::string(158, 'b'));
    notice_line(std::string(80, 'c'));
    stop_run();
  }
  if (scenario == "notice-78") {
    notice_line(std::string(78, 'a'));
    stop_run();
  }
  if (scenario == "missing-input") {
    notice();
    at(3);
    open_input_file(5, "  MISSING.DAT  ");
    stop_run();
  }
  if (scenario == "index") {
    at(7);
    // The index comes from the environment, so one scenario can cover values on either side of the
    // bounds 1 and 20.
    check_index_two_step(std::stoi(std::getenv("INDEX")), 1, 20);
    stop_run();
  }
  if (scenario == "index-one-step") {
    at(8);
    // One above the upper bound, so the check itself ends the run and no stop_run follows.
    check_index(40001, 1, 40000);
  }
  if (scenario == "fp-invalid") {
    notice();
    at(11);
    g_value = ext(g_zero) / g_zero;
    stop_run();
  }
  if (scenario == "fp-divide") {
    notice();
    at(12);
    g_value = ext(g_one) / g_zero;
    stop_run();
  }
  if (scenario == "fp-divide-single") {
    at(13);
    // Both operands stay single here, unlike in the scenario above, which divides in extended
    // precision.
    g_value = g_one / g_zero;
    stop_run();
  }
  if (scenario == "fp-overflow-store") {
    // The quotient fits the extended range; its store to single does not.
    // The record must not be written: the trap fires at the store.
    open_output_file(7, "OUT.SAL");
    at(14);
    // 3e38 / 0.001 is 3e41, which extended precision holds but single does not.
    float stored = to_single(ext(g_big) / ext(0.001f));
    write_record(7, kOneReal, {stored});
    stop_run();
  }
  if (scenario == "fp-overflow-store-in-place") {
    // The same store straight into its place: the trap fires there too.
    open_output_file(7, "OUT.SAL");
    at(15);
    float stored = 1.0f;
    store_single(stored, ext(g_big) / ext(0.001f));
    write_record(7, kOneReal, {stored});
    stop_run();
  }
  if (scenario == "fp-underflow") {
    // 1e-60 lies below the smallest single denormal, about 1.4e-45, while the 1e-41 of the next
    // line can still be held as a denormal. The written sum shows what both stores left.
    float tiny = to_single(ext(1.0e-30f) * ext(1.0e-30f));
    float denormal = to_single(ext(1.0e-38f) / 1000);
    float sum = to_single(ext(denormal) * 2 + tiny);
    open_output_file(7, "OUT.SAL");
    write_record(7, kOneReal, {sum});
    stop_run();
  }
  if (scenario == "math") {
    // MATH_CASE selects the function and argument.
    std::string which = std::getenv("MATH_CASE");
    at(21);
    ext result = 0;
    if (which == "sqrt-1") result = m_sqrt(-1);
    if (which == "sqrt-0") result = m_sqrt(-0.0L);
    if (which == "log0") result = m_log(0);
    if (which == "log-1") result = m_log(-1);
    if (which == "atan2") result = m_atan2(0, 0);
    if (which == "pow-half") result = m_pow(-2, 0.5L);
    if (which == "pow-sing") result = m_pow(0, -1);
    if (which == "pow-00") result = m_pow(0, 0);
    // 10^20000 is beyond even the extended range, which ends near 1.2e4932.
    if (which == "pow-overflow") result = m_pow(10, 20000);
    if (which == "pow-neg-odd") result = m_pow(-2, 3);
    if (which == "exp-30000") result = m_exp(30000);
    if (which == "exp-minus") result = m_exp(-30000);
    // e^100 is about 2.7e43: the function's result fits in extended precision, and the overflow
    // arises in the conversion to single.
    if (which == "exp-100") result = to_single(m_exp(100));
    if (which == "sin-3e9") result = m_sin(3.0e9L);
    if (which == "sin-1e9") result = m_sin(1.0e9L);
    if (which == "cos-3e9") result = m_cos(-3.0e9L);
    if (which == "csin-tloss") result = m_csin({3.0e9L, 0}).re;
    // The real part is cosh(30000), which is too large for extended precision.
    if (which == "ccos-overflow") result = m_ccos({0, 30000}).re;
    if (which == "csqrt-0") result = m_csqrt({0, 0}).re;
    // Opening would create the file at once, so it waits until the function has returned. A case
    // that ends the run inside the function leaves no OUT.SAL.
    open_output_file(7, "OUT.SAL");
    write_record(7, kOneReal, {to_single(result)});
    stop_run();
  }
  if (scenario == "prompt") {
    notice();
    // A blank name makes the run ask for one, and the arguments after the scenario name can
    // answer.
    open_input_file(5, "          ");
    float value = 0;
    read_record(5, kReal, value);
    open_output_file(7, "OUT.SAL");
    write_record(7, kOneReal, {value});
    stop_run();
  }
  if (scenario == "write-then-stop") {
    // Three outputs; the run ends normally with records still buffered.
    open_output_file(7, "A.SAL");
    open_output_file(8, "B.SAL");
    open_output_file(9, "C.SAL");
    for (int k = 0; k < 300; ++k) write_record(7, kOneReal, {1.0f});  // 4200 bytes
    write_record(8, kOneReal, {2.0f});
    write_record(9, kOneReal, {3.0f});
    notice();
    stop_run();
  }
  if (scenario == "write-refused") {
    open_output_file(7, "LOCKED.SAL");
    // Set between the open and the write, so a report with position 31 comes from the write.
    at(31);
    write_record(7, kTwoReals, {1.0f});
    stop_run();
  }
  if (scenario == "open-unwritten") {
    open_output_file(7, "KEEP.SAL");
    // The failed open ends the run while KEEP.SAL is open without a record, so its earlier
    // contents should survive.
    open_input_file(5, "MISSING.DAT");
  }
  if (scenario == "unfinished-row") {
    open_output_file(7, "ROW.SAL");
    static const RecordLayout row_layout("(21E12.5)");
    RecordWriter row(7, row_layout);
    row.write(1.0f);
    row.write(2.0f);
    at(41);
    // 16 is outside 1 to 15, so the run ends with two fields written and no end() to finish their
    // line.
    check_index(16, 1, 15);
  }
  if (scenario == "read-past-end") {
    open_input_file(5, "DATA.DAT");
    float value = 0;
    at(51);
    // The loop has no exit of its own: reading past the last record ends the run, whatever the
    // number of records.
    for (;;) read_record(5, kReal, value);
  }
  if (scenario == "bad-field") {
    open_input_file(5, "DATA.DAT");
    std::int32_t n = 0;
    at(52);
    read_record(5, RecordLayout("(I10)"), n);
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  // The scenario name takes the place of the program name in the argument list, so the arguments
  // after it are the ones left for the prompt.
  start_run("driver", argc - 1, argv + 1);
  return run(argv[1]);
}
