#include "records/run_frame.hpp"

#include <fenv.h>
#include <fpu_control.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace calc {

volatile int statement_position = 0;

namespace {

const char* g_program_name = "";
int g_argc = 0;
char** g_argv = nullptr;
int g_next_argument = 1;
bool g_console_line_open = false;
RunEndClosing g_run_end_closing = nullptr;
bool g_close_failure_reported = false;

// Standard input, read in pieces by the file-name prompt alone: what a piece
// holds after one reply stays for the next.
struct InputBuffer {
  char data[512];
  std::size_t position = 0;
  std::size_t valid = 0;
};
InputBuffer g_input;

constexpr std::string_view kCrLf = "\r\n";

// A report is assembled here before it is written in one piece.
class ReportText {
 public:
  void add(std::string_view text) {
    std::size_t n = text.size() < sizeof data_ - size_ ? text.size() : sizeof data_ - size_;
    std::memcpy(data_ + size_, text.data(), n);
    size_ += n;
  }
  void add_number(long value) {
    char digits[24];
    auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    add(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }
  void add_location() {
    int position = statement_position;
    if (position == 0) return;
    add(g_program_name);
    add("(");
    add_number(position);
    add(") : ");
  }
  std::string_view view() const { return {data_, size_}; }

 private:
  char data_[512];
  std::size_t size_ = 0;
};

// Writes all bytes; false when the system stored fewer.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

[[noreturn]] void console_failure() { error_stop(RunErrorCode::F6422, ReportOperation::write, "CON"); }

// Line ends, the stop line and the prompt are written without testing what
// the system took, except that a console that has gone away (a pipe whose
// reader has stopped) ends the run as a console line written in part does.
void write_console(std::string_view bytes) {
  if (!write_all(STDOUT_FILENO, bytes) && errno == EPIPE) console_failure();
}

void end_console_line_if_open() {
  if (g_console_line_open) write_console(kCrLf);
}

void on_float_trap(int, siginfo_t* info, void*) {
  FloatTrapKind kind = FloatTrapKind::invalid;
  if (info->si_code == FPE_FLTDIV || info->si_code == FPE_INTDIV) kind = FloatTrapKind::divide_by_zero;
  if (info->si_code == FPE_FLTOVF) kind = FloatTrapKind::overflow;
  float_trap_stop(kind);
}

// One console line of at most 78 characters, by the console_line_open rule.
// Its text must reach the console whole.
void write_console_line(std::string_view text) {
  end_console_line_if_open();
  g_console_line_open = true;
  if (!text.empty() && !write_all(STDOUT_FILENO, text)) console_failure();
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

void start_run(const char* program_name, int argc, char** argv) {
  g_program_name = program_name;
  g_argc = argc;
  g_argv = argv;
  g_next_argument = 1;
  g_console_line_open = false;
  statement_position = 0;

  // Rounding to nearest, 64-bit significand for every intermediate result.
  fpu_control_t control;
  _FPU_GETCW(control);
  control = static_cast<fpu_control_t>((control & ~_FPU_EXTENDED & ~_FPU_RC_ZERO) | _FPU_EXTENDED |
                                       _FPU_RC_NEAREST);
  _FPU_SETCW(control);
  fesetround(FE_TONEAREST);
  feclearexcept(FE_ALL_EXCEPT);

  struct sigaction action {};
  action.sa_sigaction = on_float_trap;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGFPE, &action, nullptr);
  // A file grown beyond the size limit is reported as a full disk, and a
  // console pipe without a reader as a failed console write: the failing
  // call returns an error instead of killing the run.
  signal(SIGXFSZ, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);

  feenableexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
}

void notice_line(std::string_view text) {
  // Texts of 79 characters or more are written as console lines of 79
  // characters and a last line with the rest (empty for a whole multiple).
  constexpr std::size_t kConsoleWidth = 79;
  if (text.size() < kConsoleWidth) {
    write_console_line(text);
    return;
  }
  while (text.size() >= kConsoleWidth) {
    write_console_line(text.substr(0, kConsoleWidth));
    text.remove_prefix(kConsoleWidth);
  }
  write_console_line(text);
}

void console_notice(std::initializer_list<std::string_view> lines) {
  for (std::string_view line : lines) notice_line(line);
}

void stop_run() {
  end_console_line_if_open();
  write_console("Stop - Program terminated.\r\n");
  end_run(0);
}

namespace {

void write_error_report(RunErrorCode code, ReportOperation operation, std::string_view file_name) {
  if (operation == ReportOperation::close) g_close_failure_reported = true;
  ReportText report;
  report.add(kCrLf);
  report.add_location();
  report.add("run-time error F");
  report.add_number(static_cast<int>(code));
  switch (operation) {
    case ReportOperation::open: report.add(": OPEN("); break;
    case ReportOperation::read: report.add(": READ("); break;
    case ReportOperation::write: report.add(": WRITE("); break;
    case ReportOperation::close: report.add(": CLOSE("); break;
    case ReportOperation::index_check: report.add(": $DEBUG"); break;
  }
  if (operation != ReportOperation::index_check) {
    report.add(file_name);
    report.add(")");
  }
  report.add(kCrLf);
  report.add("- ");
  report.add(error_message(code));
  report.add(kCrLf);
  (void)write_all(STDERR_FILENO, report.view());
}

}  // namespace

void error_stop(RunErrorCode code, ReportOperation operation, std::string_view file_name) {
  write_error_report(code, operation, file_name);
  end_run(1);
}

void failure_stop(RunErrorCode code, std::string_view message) {
  ReportText report;
  report.add(kCrLf);
  report.add_location();
  report.add("run-time error F");
  report.add_number(static_cast<int>(code));
  report.add(kCrLf);
  report.add("- ");
  report.add(message);
  report.add(kCrLf);
  (void)write_all(STDERR_FILENO, report.view());
  end_run(1);
}

void float_trap_stop(FloatTrapKind kind) {
  ReportText report;
  report.add(kCrLf);
  report.add_location();
  report.add("run-time error M61");
  int number = static_cast<int>(kind);
  report.add(number < 10 ? "0" : "");
  report.add_number(number);
  report.add(": MATH\r\n- floating-point error: ");
  switch (kind) {
    case FloatTrapKind::invalid: report.add("invalid"); break;
    case FloatTrapKind::divide_by_zero: report.add("divide by 0"); break;
    case FloatTrapKind::overflow: report.add("overflow"); break;
  }
  report.add(kCrLf);
  (void)write_all(STDERR_FILENO, report.view());
  end_run(128 + number);
}

void math_error_stop(std::string_view function_name, MathErrorType type) {
  ReportText report;
  report.add(kCrLf);
  report.add_location();
  report.add("run-time error M620");
  report.add_number(static_cast<int>(type));
  report.add(": MATH\r\n- ");
  report.add(function_name);
  switch (type) {
    case MathErrorType::DOMAIN: report.add(": DOMAIN error"); break;
    case MathErrorType::SING: report.add(": SING error"); break;
    case MathErrorType::OVERFLOW: report.add(": OVERFLOW error"); break;
    case MathErrorType::TLOSS: report.add(": TLOSS error"); break;
    case MathErrorType::UNDERFLOW:
    case MathErrorType::PLOSS: break;
  }
  report.add(kCrLf);
  (void)write_all(STDERR_FILENO, report.view());
  end_run(1);
}

void set_run_end_closing(RunEndClosing closing) { g_run_end_closing = closing; }

void end_run(int status) {
  ClosingFailure failure;
  if (g_run_end_closing != nullptr && !g_run_end_closing(failure)) {
    if (!g_close_failure_reported) write_error_report(failure.code, ReportOperation::close, failure.file_name);
    status = 1;
  }
  // The run is ending: a console that has gone away can no longer change it.
  if (g_console_line_open) (void)write_all(STDOUT_FILENO, kCrLf);
  _exit(status);
}

std::string prompt_for_file_name(int unit_number) {
  constexpr std::size_t kArgumentLength = 80;
  constexpr std::size_t kReplyLength = 79;
  bool ask = true;
  if (g_next_argument < g_argc) {
    std::string_view argument = g_argv[g_next_argument++];
    argument = trim_blanks(argument.substr(0, kArgumentLength));
    if (!argument.empty()) return std::string(argument);
  } else {
    end_console_line_if_open();
  }
  while (ask) {
    ReportText prompt;
    prompt.add("File name missing or blank - please enter file name\r\nUNIT ");
    prompt.add_number(unit_number);
    prompt.add("? ");
    write_console(prompt.view());

    // One line: its first characters are kept, the rest is dropped as it
    // is read. A CR before the line end is not part of the reply.
    char kept[kReplyLength];
    std::size_t kept_length = 0;
    std::size_t line_length = 0;
    char last = 0;
    bool line_ended = false;
    while (!line_ended) {
      if (g_input.position == g_input.valid) {
        ssize_t n = ::read(STDIN_FILENO, g_input.data, sizeof g_input.data);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        g_input.position = 0;
        g_input.valid = static_cast<std::size_t>(n);
      }
      const char* start = g_input.data + g_input.position;
      std::size_t available = g_input.valid - g_input.position;
      const void* lf = std::memchr(start, '\n', available);
      std::size_t part = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - start) : available;
      std::size_t copy = part < kReplyLength - kept_length ? part : kReplyLength - kept_length;
      std::memcpy(kept + kept_length, start, copy);
      kept_length += copy;
      line_length += part;
      if (part > 0) last = start[part - 1];
      g_input.position += part;
      if (lf != nullptr) {
        g_input.position += 1;
        line_ended = true;
      }
    }
    std::size_t reply_length = line_length > 0 && last == '\r' ? line_length - 1 : line_length;
    if (reply_length > kept_length) reply_length = kept_length;
    std::string_view name = trim_blanks(std::string_view(kept, reply_length));
    if (!name.empty()) return std::string(name);
    // Standard input at its end: no name can come any more.
    if (!line_ended) error_stop(RunErrorCode::F6412, ReportOperation::open, "");
  }
  return {};
}

std::string_view error_message(RunErrorCode code) {
  switch (code) {
    case RunErrorCode::F6096: return "array index outside the bounds of its table";
    case RunErrorCode::F6099: return "array index outside the range -32768 to 32767";
    case RunErrorCode::F6100: return "integer value beyond the 32-bit range";
    case RunErrorCode::F6101: return "invalid character in an integer field";
    case RunErrorCode::F6102: return "malformed real number";
    case RunErrorCode::F6103: return "characters left after the end of a real number";
    case RunErrorCode::F6104: return "real number beyond the single-precision range";
    case RunErrorCode::F6302: return "second '#' in an integer written with a radix";
    case RunErrorCode::F6303: return "radix outside 2 to 36 in an integer field";
    case RunErrorCode::F6412: return "file name or access mode rejected as invalid";
    case RunErrorCode::F6414: return "access to the file denied";
    case RunErrorCode::F6415: return "file not found, but its name exists and cannot be created";
    case RunErrorCode::F6416: return "file or directory not found";
    case RunErrorCode::F6417: return "too many open files";
    case RunErrorCode::F6418: return "more than 20 files open at once";
    case RunErrorCode::F6421: return "writing refused: access to the file denied";
    case RunErrorCode::F6422: return "disk full: not all data could be written";
    case RunErrorCode::F6423: return "the system reported an error while writing";
    case RunErrorCode::F6500: return "the system reported an error while reading";
    case RunErrorCode::F6501: return "end of file reached before the record to be read";
    case RunErrorCode::F6990: return "iteration did not converge";
  }
  return "run-time error";
}

}  // namespace calc
