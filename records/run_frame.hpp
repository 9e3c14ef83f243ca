// The run frame shared by every program: console notice, stop line, error
// reports, floating-point traps and the file-name prompt.
//
// Every stop ends the process; only notice_line and prompt_for_file_name
// return to their caller.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace calc {

// Run-time error codes, written as "F" and four digits.
enum class RunErrorCode : int {
  F6096 = 6096,  // index outside the bounds of a table
  F6099 = 6099,  // index outside -32768..32767
  F6100 = 6100,  // integer beyond the 32-bit range
  F6101 = 6101,  // integer field with a character that is not a digit
  F6102 = 6102,  // malformed real field
  F6103 = 6103,  // real field with characters after the number
  F6104 = 6104,  // real field beyond the single-precision range
  F6302 = 6302,  // integer in radix form with a second '#'
  F6303 = 6303,  // integer in radix form with a radix outside 2..36
  F6412 = 6412,  // opening rejected as invalid
  F6414 = 6414,  // access denied at opening
  F6415 = 6415,  // a name found missing exists when the file is created
  F6416 = 6416,  // file or path not found
  F6417 = 6417,  // no file handle left
  F6418 = 6418,  // more than 20 units open
  F6421 = 6421,  // write refused (access denied)
  F6422 = 6422,  // disk full
  F6423 = 6423,  // write failed for another reason
  F6500 = 6500,  // read error
  F6501 = 6501,  // end of file
  F6990 = 6990,  // an iteration that did not converge
};

// What an ErrorReport names after its code.
enum class ReportOperation { open, read, write, close, index_check };

// Classes of mathematical-function errors (numbers as reported).
enum class MathErrorType : int { DOMAIN = 1, SING = 2, OVERFLOW = 3, UNDERFLOW = 4, TLOSS = 5, PLOSS = 6 };

// Kind numbers of trapped floating-point faults.
enum class FloatTrapKind : int { invalid = 1, divide_by_zero = 3, overflow = 4 };

// Position of the statement being executed, shown in the location part of the
// reports; 0 (no location part) until the program sets it.
extern volatile int statement_position;
inline void at(int position) {
  statement_position = position;
  __asm__ volatile("" : : : "memory");  // what follows stays after the position is set
}

// Sets up the run: program name for the location part, command-line arguments
// for the file-name prompt, the floating-point environment (extended
// intermediates, traps for invalid, divide by zero and overflow) and the trap
// handler. The first call of every program.
void start_run(const char* program_name, int argc, char** argv);

// Writes one console line (see the console_line_open rule).
void notice_line(std::string_view text);
// Writes every line of a console notice.
void console_notice(std::initializer_list<std::string_view> lines);

[[noreturn]] void stop_run();
[[noreturn]] void error_stop(RunErrorCode code, ReportOperation operation, std::string_view file_name = {});
// A failure of the computation itself that none of the other reports
// describes: the code and a message of the caller's, without operation part.
[[noreturn]] void failure_stop(RunErrorCode code, std::string_view message);
[[noreturn]] void float_trap_stop(FloatTrapKind kind);
[[noreturn]] void math_error_stop(std::string_view function_name, MathErrorType type);
[[noreturn]] void end_run(int status);

// The first file that could not be written out while all files were closed.
struct ClosingFailure {
  RunErrorCode code = RunErrorCode::F6422;
  std::string_view file_name;
};
// The closing step of the run end: closes every open file, each written out
// as far as the system takes it, and returns false with the first failure.
using RunEndClosing = bool (*)(ClosingFailure& first_failure);
// The record facility hands over its closing step before it opens a file.
// end_run runs it once and decides whether its failure is still reported:
// a run reports one close failure, whichever close it came from.
void set_run_end_closing(RunEndClosing closing);

// Obtains a file name for a unit whose name is blank: the next unused
// command-line argument, else a prompt on standard output answered on
// standard input. Returns a non-blank name of at most 80 characters.
std::string prompt_for_file_name(int unit_number);

// The message line of a run-time error code.
std::string_view error_message(RunErrorCode code);

// Index tests of the programs' tables. check_index: F6096 outside lo..hi.
// check_index_two_step: F6099 outside -32768..32767 first, then F6096.
inline void check_index(std::int64_t index, std::int64_t lo, std::int64_t hi) {
  if (index < lo || index > hi) error_stop(RunErrorCode::F6096, ReportOperation::index_check);
}
inline void check_index_two_step(std::int64_t index, std::int64_t lo, std::int64_t hi) {
  if (index < -32768 || index > 32767) error_stop(RunErrorCode::F6099, ReportOperation::index_check);
  check_index(index, lo, hi);
}

}  // namespace calc
