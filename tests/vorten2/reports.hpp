// The exact bytes of vorten2's failure reports on standard error.
#pragma once

#include <string>
#include <string_view>

#include "records/run_frame.hpp"

namespace calc::testing {

// The prefix shared by the reports below; position 7 gives "vorten2(7) : ".
inline std::string location(int position) { return "vorten2(" + std::to_string(position) + ") : "; }

// The digits come from the enumerator's value, so renumbering a code changes the expected text as
// well.
inline std::string code_text(RunErrorCode code) { return "F" + std::to_string(static_cast<int>(code)); }

// An index outside a table.
inline std::string index_report(int position, RunErrorCode code) {
  // The message text is taken from error_message, so a test using this checks which code is
  // reported, not how it is worded.
  return "\r\n" + location(position) + "run-time error " + code_text(code) + ": $DEBUG\r\n- " +
         std::string(error_message(code)) + "\r\n";
}

// A file operation: operation is "OPEN", "READ", "WRITE" or "CLOSE".
inline std::string file_report(int position, RunErrorCode code, std::string_view operation,
                               std::string_view file_name) {
  // For "OPEN" and "CURVES.DAT" the operation part becomes ": OPEN(CURVES.DAT)". The name is
  // inserted as given, without trimming blanks.
  return "\r\n" + location(position) + "run-time error " + code_text(code) + ": " + std::string(operation) +
         "(" + std::string(file_name) + ")\r\n- " + std::string(error_message(code)) + "\r\n";
}

// The kind's number is the last digit of the code. A kind other than the two tested for gets the
// text "overflow", so a new kind needs a branch here.
inline std::string trap_report(int position, FloatTrapKind kind) {
  const char* text = kind == FloatTrapKind::invalid          ? "invalid"
                     : kind == FloatTrapKind::divide_by_zero ? "divide by 0"
                                                             : "overflow";
  return "\r\n" + location(position) + "run-time error M610" + std::to_string(static_cast<int>(kind)) +
         ": MATH\r\n- floating-point error: " + text + "\r\n";
}

// Exit status that goes with trap_report; a kind numbered 1 gives 129.
inline int trap_status(FloatTrapKind kind) { return 128 + static_cast<int>(kind); }

// The type supplies the last digit and the text, with TLOSS as the fallback for types not listed.
// Tests pair this report with exit status 1, not with trap_status.
inline std::string math_report(int position, std::string_view function, MathErrorType type) {
  const char* text = type == MathErrorType::DOMAIN     ? ": DOMAIN error"
                     : type == MathErrorType::SING     ? ": SING error"
                     : type == MathErrorType::OVERFLOW ? ": OVERFLOW error"
                                                       : ": TLOSS error";
  return "\r\n" + location(position) + "run-time error M620" + std::to_string(static_cast<int>(type)) +
         ": MATH\r\n- " + std::string(function) + text + "\r\n";
}

// A failure of the computation with a message of its own.
inline std::string failure_report(int position, RunErrorCode code, std::string_view message) {
  // Here the caller supplies the message, and nothing stands between the code and the line end.
  return "\r\n" + location(position) + "run-time error " + code_text(code) + "\r\n- " + std::string(message) +
         "\r\n";
}

}  // namespace calc::testing
