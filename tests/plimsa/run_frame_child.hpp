// Helpers for the plimsa tests: the reports a run ends with, and the run
// frame that a death-test child sets up (traps included) before its
// statement.
#pragma once

#include <string>

#include "plimsa/statement_positions.hpp"
#include "records/run_frame.hpp"

namespace calc::testing_support {

inline void start_child_run() {
  static char name[] = "plimsa";
  static char* argv[] = {name, nullptr};
  start_run("plimsa", 1, argv);
  at(0);  // whatever earlier tests of this process left
}

// The location part: none while no statement position is set.
inline std::string location(int position) {
  return position == 0 ? "" : "plimsa(" + std::to_string(position) + ") : ";
}
inline std::string error_report(const std::string& head, RunErrorCode code, int position = 0) {
  return "\r\n" + location(position) + "run-time error " + head + "\r\n- " +
         std::string(error_message(code)) + "\r\n";
}
inline std::string index_report(RunErrorCode code, int position = 0) {
  return error_report(code == RunErrorCode::F6099 ? "F6099: $DEBUG" : "F6096: $DEBUG", code, position);
}
inline std::string trap_report(const std::string& code, const std::string& kind, int position = 0) {
  return "\r\n" + location(position) + "run-time error " + code +
         ": MATH\r\n- floating-point error: " + kind + "\r\n";
}
inline std::string divide_by_zero_report(int position = 0) {
  return trap_report("M6103", "divide by 0", position);
}
inline std::string invalid_report(int position = 0) { return trap_report("M6101", "invalid", position); }
inline std::string math_report(const std::string& code, const std::string& text, int position = 0) {
  return "\r\n" + location(position) + "run-time error " + code + ": MATH\r\n- " + text + "\r\n";
}

}  // namespace calc::testing_support
