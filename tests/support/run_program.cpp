/*
 * Supplies scratch directories and runs a program in one of them as a child process, returning its
 * outputs, exit status and peak memory. Standard input, output and error are pipes served by a
 * single poll loop, so neither side can block the other on a full pipe. The options can replace
 * input or output by files, limit file sizes, drop root rights or close the console reader part
 * way.
 */
#include "tests/support/run_program.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace testsupport {

namespace {
constexpr uid_t kUnprivilegedId = 65534;  // nobody
}

ScratchDir::ScratchDir() {
  // mkdtemp replaces the X's inside this string and returns a pointer into it, so the name is
  // copied to path_. The directory is created with mode 0700, hence the chmod.
  std::string pattern = (std::filesystem::temp_directory_path() / "calc-test-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = made;
  chmod(path_.c_str(), 0777);  // reachable by the unprivileged child
}

ScratchDir::~ScratchDir() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) ADD_FAILURE() << "cannot write " << name;
}

std::string ScratchDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  // The failure is recorded here because the empty result would otherwise match an expected empty
  // file.
  if (!in) {
    ADD_FAILURE() << "missing file " << name;
    return {};
  }
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

bool ScratchDir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

namespace {

// An unprivileged child may not reach the build tree (a home directory, say):
// it runs a copy of the program from a directory of its own.
std::string reachable_copy(const std::string& executable) {
  // One directory serves the whole process. Copies are found by file name alone, so programs run
  // this way need different names.
  static ScratchDir* programs = new ScratchDir();
  std::string copy = programs->file(std::filesystem::path(executable).filename().string());
  if (!std::filesystem::exists(copy)) {
    std::filesystem::copy_file(executable, copy);
    chmod(copy.c_str(), 0755);
  }
  return copy;
}

}  // namespace

RunResult run_program(const std::string& program, const ScratchDir& dir, const RunOptions& options) {
  const bool drop_privileges = options.unprivileged && geteuid() == 0;
  const std::string executable = drop_privileges ? reachable_copy(program) : program;
  int out_pipe[2], err_pipe[2], in_pipe[2];
  if (pipe(out_pipe) != 0 || pipe(err_pipe) != 0 || pipe(in_pipe) != 0) throw std::runtime_error("pipe failed");
  // An empty text means that the reader is gone before the child starts; a longer one keeps it
  // until the output ends with that text.
  const bool console_reader_gone = options.stdout_closed_after && options.stdout_closed_after->empty();
  if (console_reader_gone) {
    close(out_pipe[0]);
    out_pipe[0] = -1;
  }
  // If the child stops reading, writing to it must fail with EPIPE and not kill the tests. An
  // ignored signal stays ignored across fork and exec, so the child sets it back.
  signal(SIGPIPE, SIG_IGN);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in_pipe[0], 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    // A copy of in_pipe[1] left open here would keep the child from ever seeing the end of its
    // input.
    for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) {
      if (fd >= 0) close(fd);
    }
    // The signals as a front end leaves them: the program decides about them itself.
    signal(SIGPIPE, SIG_DFL);
    signal(SIGXFSZ, SIG_DFL);
    // Done before the files are opened, so their relative names refer to the scratch directory.
    // The exit codes 250 to 254 tell which step of the setup failed.
    if (chdir(dir.path().c_str()) != 0) _exit(250);
    if (options.stdin_file) {
      int fd = open(options.stdin_file->c_str(), O_RDONLY);
      if (fd < 0) _exit(254);
      dup2(fd, 0);
      close(fd);
    }
    if (options.stdout_file) {
      int fd = open(options.stdout_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
      if (fd < 0) _exit(253);
      dup2(fd, 1);
      close(fd);
    }
    if (options.file_size_limit) {
      rlimit limit{static_cast<rlim_t>(*options.file_size_limit), static_cast<rlim_t>(*options.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (drop_privileges) {
      // The group comes first, since after setuid the process no longer has the right to change
      // it.
      if (setgid(kUnprivilegedId) != 0 || setuid(kUnprivilegedId) != 0) _exit(251);
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const auto& a : options.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(executable.c_str(), argv.data());
    _exit(252);
  }
  // While the parent holds a write end, reading that pipe never reaches its end.
  close(in_pipe[0]);
  close(out_pipe[1]);
  close(err_pipe[1]);
  // A long input is then written in parts, and the loop goes back to reading the outputs when the
  // pipe is full.
  fcntl(in_pipe[1], F_SETFL, O_NONBLOCK);

  // Standard input is given while the outputs are read, so that a reply of
  // any length gets through; it waits while the console reader is to go away.
  const std::string no_input;
  const std::string& input = options.stdin_bytes ? *options.stdin_bytes : no_input;
  std::size_t given = 0;
  bool input_held = options.stdout_closed_after && !console_reader_gone;

  RunResult result;
  pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_pipe[1], POLLOUT, 0}};
  std::string* sinks[2] = {&result.out, &result.err};
  char buffer[65536];
  for (;;) {
    if (!input_held && fds[2].fd >= 0 && given == input.size()) {
      close(fds[2].fd);
      fds[2].fd = -1;
    }
    if (fds[0].fd < 0 && fds[1].fd < 0 && fds[2].fd < 0) break;
    pollfd active[3];
    int count = 0;
    for (const pollfd& f : fds) {
      // A held input is left out because its pipe is ready for writing, and poll would return at
      // once in a busy loop.
      if (f.fd >= 0 && !(f.events == POLLOUT && input_held)) active[count++] = f;
    }
    // Reached when both outputs have ended while the input is still held, because the awaited text
    // never came.
    if (count == 0) break;
    if (poll(active, static_cast<nfds_t>(count), -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int a = 0; a < count; ++a) {
      if (active[a].revents == 0) continue;
      if (active[a].fd == fds[2].fd) {
        ssize_t n = ::write(fds[2].fd, input.data() + given, input.size() - given);
        if (n > 0) given += static_cast<std::size_t>(n);
        if (n < 0 && errno != EAGAIN && errno != EINTR) given = input.size();  // the child reads no more
        continue;
      }
      const int k = active[a].fd == fds[0].fd ? 0 : 1;
      ssize_t n = ::read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) sinks[k]->append(buffer, static_cast<std::size_t>(n));
      // Tested after each read against all output so far, so the program has to pause after the
      // text, for example to wait for input.
      const bool reader_leaves = k == 0 && input_held && result.out.ends_with(*options.stdout_closed_after);
      if (n <= 0 || reader_leaves) {
        close(fds[k].fd);
        fds[k].fd = -1;
      }
      if (reader_leaves) input_held = false;
    }
  }
  if (fds[2].fd >= 0) close(fds[2].fd);
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  // Adding 1000 keeps signals apart from exit codes, which end at 255: SIGKILL (9) gives 1009.
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
  result.peak_memory_kib = usage.ru_maxrss;
  return result;
}

// A line end at the close of the text adds no empty line: "a\r\n" gives one line, "a\r\nb" two and
// an empty text none.
std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace testsupport
