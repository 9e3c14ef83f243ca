#include "records/fixed_column_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "records/number_fields.hpp"
#include "records/run_frame.hpp"

namespace calc {

namespace {

constexpr int kBufferSize = 1024;
constexpr int kMaxUnits = 20;
constexpr std::size_t kNameLength = 81;
constexpr int kEndOfFile = -1;

enum class Direction { none, read, write };

struct FileUnit {
  bool open = false;
  int number = 0;
  int fd = -1;
  bool regular = false;    // a regular file, which has a length to cut
  bool read_only = false;  // opened for reading only
  char name[kNameLength + 1] = {};
  std::size_t name_length = 0;
  Direction last = Direction::none;
  unsigned char buffer[kBufferSize] = {};
  int position = 0;      // read position in the buffer
  int valid = 0;         // valid bytes in the buffer when reading
  int pending = 0;       // bytes waiting to be written
  off_t buffer_start = 0;  // file offset of buffer[0] when reading
  off_t data_end = -1;     // end of the data (trailing NUL and Ctrl-Z dropped); -1 unknown
  bool end_known = false;
  bool end_of_file = false;
  bool line_end_supplied = false;  // the LF of a last line without one was given
  unsigned char last_byte = '\n';

  std::string_view file_name() const { return {name, name_length}; }
};

FileUnit g_units[kMaxUnits];

// Slot of each small unit number (the programs use 5 to 10), -1 when closed.
constexpr int kDirectUnits = 64;
int g_slot_of_unit[kDirectUnits] = {
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
    -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

int find_slot(int unit) {
  if (unit >= 0 && unit < kDirectUnits) return g_slot_of_unit[unit];
  for (int k = 0; k < kMaxUnits; ++k) {
    if (g_units[k].open && g_units[k].number == unit) return k;
  }
  return -1;
}

void set_slot_of_unit(int unit, int slot) {
  if (unit >= 0 && unit < kDirectUnits) g_slot_of_unit[unit] = slot;
}

int slot_of_open_unit(int unit) {
  int slot = find_slot(unit);
  if (slot < 0) std::abort();  // the programs only use the units they opened
  return slot;
}

RunErrorCode opening_code(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return RunErrorCode::F6416;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return RunErrorCode::F6414;
    case EMFILE:
    case ENFILE: return RunErrorCode::F6417;
    case EEXIST: return RunErrorCode::F6415;
    default: return RunErrorCode::F6412;
  }
}

RunErrorCode writing_code(int error) {
  switch (error) {
    case EACCES:
    case EBADF:
    case EPERM:
    case EROFS: return RunErrorCode::F6421;
    case ENOSPC:  // also a short write
    case EFBIG:
    case EDQUOT: return RunErrorCode::F6422;
    default: return RunErrorCode::F6423;
  }
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

bool access_refused(int error) { return error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY; }

// Read and write, else read only, else write only. Returns the descriptor or -1 with errno.
int open_existing(const char* name, bool& read_only) {
  read_only = false;
  int fd = ::open(name, O_RDWR | O_CLOEXEC);
  if (fd >= 0 || !access_refused(errno)) return fd;
  fd = ::open(name, O_RDONLY | O_CLOEXEC);
  read_only = fd >= 0;
  if (fd >= 0 || !access_refused(errno)) return fd;
  return ::open(name, O_WRONLY | O_CLOEXEC);
}

// Writes out what the unit's buffer holds and closes it; false with the
// code of the failure when the system did not take it all.
bool close_unit(FileUnit& u, RunErrorCode& failure);

// The closing step of every run end, handed to the run frame.
bool close_every_unit(ClosingFailure& first_failure) {
  bool all_written = true;
  for (FileUnit& u : g_units) {
    if (!u.open) continue;
    RunErrorCode code{};
    if (!close_unit(u, code) && all_written) {
      all_written = false;
      first_failure = {code, u.file_name()};
    }
  }
  return all_written;
}

// Connects the unit; `create` makes a missing file.
void open_unit(int unit, std::string_view given_name, bool create) {
  static const bool closing_handed_over = (set_run_end_closing(close_every_unit), true);
  (void)closing_handed_over;
  std::string name(trim_blanks(given_name.substr(0, kNameLength)));
  if (name.empty()) name = prompt_for_file_name(unit);
  close_file(unit);

  int slot = -1;
  for (int k = 0; k < kMaxUnits && slot < 0; ++k) {
    if (!g_units[k].open) slot = k;
  }
  if (slot < 0) error_stop(RunErrorCode::F6418, ReportOperation::open, name);
  // The system takes a name up to its first NUL: another file than the one named.
  if (name.find('\0') != std::string::npos) error_stop(RunErrorCode::F6412, ReportOperation::open, name);

  bool read_only = false;
  int fd = open_existing(name.c_str(), read_only);
  if (fd < 0 && errno == ENOENT && create) {
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  }
  if (fd < 0) error_stop(opening_code(errno), ReportOperation::open, name);
  struct stat info {};
  bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (!regular && S_ISDIR(info.st_mode)) {
    ::close(fd);
    error_stop(RunErrorCode::F6414, ReportOperation::open, name);
  }

  FileUnit& u = g_units[slot];
  u = FileUnit{};
  u.open = true;
  u.number = unit;
  set_slot_of_unit(unit, slot);
  u.fd = fd;
  u.regular = regular;
  u.read_only = read_only;
  u.name_length = name.size() < kNameLength ? name.size() : kNameLength;
  std::memcpy(u.name, name.data(), u.name_length);
}

// Writes out the buffered bytes, as many as the system takes; false with
// errno when it took fewer. The buffer is empty afterwards either way.
bool write_out(FileUnit& u) {
  const unsigned char* data = u.buffer;
  std::size_t left = static_cast<std::size_t>(u.pending);
  u.pending = 0;
  while (left > 0) {
    ssize_t n = ::write(u.fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      return false;
    }
    if (static_cast<std::size_t>(n) < left) {
      errno = ENOSPC;  // the system stored fewer bytes than given
      return false;
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

void flush_for_write(FileUnit& u) {
  if (!write_out(u)) error_stop(writing_code(errno), ReportOperation::write, u.file_name());
}

void put(FileUnit& u, const char* data, int length) {
  if (u.pending + length < kBufferSize) {  // the usual case: room to spare
    for (int k = 0; k < length; ++k) u.buffer[u.pending + k] = static_cast<unsigned char>(data[k]);
    u.pending += length;
    return;
  }
  while (length > 0) {
    int room = kBufferSize - u.pending;
    int n = length < room ? length : room;
    std::memcpy(u.buffer + u.pending, data, static_cast<std::size_t>(n));
    u.pending += n;
    data += n;
    length -= n;
    if (u.pending == kBufferSize) flush_for_write(u);
  }
}

// The end of a file's data: trailing NUL and Ctrl-Z bytes are not part of it.
void find_data_end(FileUnit& u) {
  u.end_known = true;
  struct stat info {};
  if (fstat(u.fd, &info) != 0 || !S_ISREG(info.st_mode)) return;
  off_t end = info.st_size;
  unsigned char block[kBufferSize];
  while (end > 0) {
    off_t start = end > kBufferSize ? end - kBufferSize : 0;
    ssize_t n = pread(u.fd, block, static_cast<std::size_t>(end - start), start);
    if (n != end - start) return;  // leave the end to the reads
    off_t k = n;
    while (k > 0 && (block[k - 1] == 0x00 || block[k - 1] == 0x1A)) --k;
    end = start + k;
    if (k > 0) break;
  }
  u.data_end = end;
}

// Makes a byte available; false at the end of the file.
bool refill(FileUnit& u) {
  if (u.position < u.valid) return true;
  if (u.end_of_file) return false;
  if (!u.end_known) find_data_end(u);
  u.buffer_start += u.valid;
  u.position = 0;
  u.valid = 0;
  std::size_t want = kBufferSize;
  if (u.data_end >= 0 && u.data_end - u.buffer_start < static_cast<off_t>(want)) {
    want = static_cast<std::size_t>(u.data_end - u.buffer_start);
  }
  ssize_t n = 0;
  if (want > 0) {
    do {
      n = ::read(u.fd, u.buffer, want);
    } while (n < 0 && errno == EINTR);
    if (n < 0) error_stop(RunErrorCode::F6500, ReportOperation::read, u.file_name());
  }
  if (n > 0) {
    u.valid = static_cast<int>(n);
    u.last_byte = u.buffer[n - 1];
    return true;
  }
  // The last line needs no line end: it reads as if it ended with LF.
  if (u.last_byte != '\n' && !u.line_end_supplied) {
    u.line_end_supplied = true;
    u.buffer[0] = '\n';
    u.valid = 1;
    u.buffer_start -= 1;  // the supplied LF is not in the file
    return true;
  }
  u.end_of_file = true;
  return false;
}

// The next character, or kEndOfFile.
inline int peek(FileUnit& u) {
  if (u.position < u.valid || refill(u)) return u.buffer[u.position];
  return kEndOfFile;
}

// The next character, which a field, a reversion or the final skip needs.
inline int peek_needed(FileUnit& u) {
  int c = peek(u);
  if (c == kEndOfFile) error_stop(RunErrorCode::F6501, ReportOperation::read, u.file_name());
  return c;
}

// Skips the rest of the current line including its LF.
void skip_line(FileUnit& u) {
  // Usually the line end follows at once.
  if (u.position + 1 < u.valid) {
    if (u.buffer[u.position] == '\n') {
      u.position += 1;
      return;
    }
    if (u.buffer[u.position] == '\r' && u.buffer[u.position + 1] == '\n') {
      u.position += 2;
      return;
    }
  }
  for (;;) {
    peek_needed(u);
    auto* start = u.buffer + u.position;
    auto* lf = static_cast<unsigned char*>(std::memchr(start, '\n', static_cast<std::size_t>(u.valid - u.position)));
    if (lf != nullptr) {
      u.position = static_cast<int>(lf - u.buffer) + 1;
      return;
    }
    u.position = u.valid;
  }
}

// Collects the text of a numeric field of width w (blanks and TABs dropped).
std::string_view collect_number(FileUnit& u, int w, char* text) {
  peek_needed(u);
  int n = 0;
  int k = 0;
  while (k < w) {
    if (u.position == u.valid && !refill(u)) break;
    const unsigned char* p = u.buffer + u.position;
    int available = u.valid - u.position;
    if (available > w - k) available = w - k;
    for (int i = 0; i < available; ++i) {
      unsigned char c = p[i];
      text[n] = static_cast<char>(c);  // kept only when n moves on
      if (c > ',') {
        ++n;
        continue;
      }
      if (c == ' ' || c == '\t') continue;
      if (c == '\r' || c == '\n') {
        u.position += i;  // the line end is not consumed
        return {text, static_cast<std::size_t>(n)};
      }
      if (c == ',') {
        u.position += i + 1;  // the comma is
        return {text, static_cast<std::size_t>(n)};
      }
      ++n;
    }
    u.position += available;
    k += available;
  }
  return {text, static_cast<std::size_t>(n)};
}

// Copies an A field of width w into a text variable of the given length.
void collect_text(FileUnit& u, int w, char* data, int length) {
  bool line_ended = false;
  auto next = [&](bool first) -> int {
    if (line_ended) return kEndOfFile;
    int c = first ? peek_needed(u) : peek(u);
    if (c == '\r' || c == '\n' || c == kEndOfFile) {
      line_ended = true;
      return kEndOfFile;
    }
    ++u.position;
    return c;
  };
  bool first = true;
  for (int k = 0; k < w - length; ++k, first = false) next(first);
  int copy = w < length ? w : length;
  int k = 0;
  for (; k < copy; ++k, first = false) {
    int c = next(first);
    if (c == kEndOfFile) break;
    data[k] = static_cast<char>(c);
  }
  for (; k < length; ++k) data[k] = ' ';
}

void parse_layout(std::string_view text, std::array<FieldCode, RecordLayout::kMaxFields>& fields, int& count) {
  auto fail = [] { std::abort(); };
  std::size_t i = 0;
  auto number = [&]() {
    int value = 0;
    bool any = false;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      value = value * 10 + (text[i++] - '0');
      any = true;
    }
    return any ? value : -1;
  };
  if (text.empty() || text.front() != '(' || text.back() != ')') fail();
  text = text.substr(1, text.size() - 2);
  count = 0;
  while (i < text.size()) {
    int repeat = number();
    if (repeat < 0) repeat = 1;
    if (i >= text.size()) fail();
    char letter = text[i++];
    FieldCode code{};
    switch (letter) {
      case 'I': code.kind = FieldKind::I; break;
      case 'F': code.kind = FieldKind::F; break;
      case 'E': code.kind = FieldKind::E; break;
      case 'A': code.kind = FieldKind::A; break;
      default: fail();
    }
    code.w = number();
    if (code.w <= 0 || code.w > 80) fail();
    if (i < text.size() && text[i] == '.') {
      ++i;
      code.d = number();
      if (code.d < 0) fail();
    }
    for (int r = 0; r < repeat; ++r) {
      if (count >= RecordLayout::kMaxFields) fail();
      fields[static_cast<std::size_t>(count++)] = code;
    }
    if (i < text.size()) {
      if (text[i] != ',') fail();
      ++i;
    }
  }
  if (count == 0) fail();
}

}  // namespace

RecordLayout::RecordLayout(std::string_view text) { parse_layout(text, fields_, count_); }

void open_input_file(int unit, std::string_view name) { open_unit(unit, name, false); }

void open_output_file(int unit, std::string_view name) { open_unit(unit, name, true); }

namespace {

bool close_unit(FileUnit& u, RunErrorCode& failure) {
  bool written = u.last != Direction::write || write_out(u);
  if (!written) failure = writing_code(errno);
  ::close(u.fd);
  u.open = false;
  set_slot_of_unit(u.number, -1);
  return written;
}

}  // namespace

void close_file(int unit) {
  int slot = find_slot(unit);
  if (slot < 0) return;
  FileUnit& u = g_units[slot];
  RunErrorCode failure{};
  if (!close_unit(u, failure)) error_stop(failure, ReportOperation::close, u.file_name());
}

void close_all_files() {
  ClosingFailure first_failure;
  if (!close_every_unit(first_failure)) error_stop(first_failure.code, ReportOperation::close, first_failure.file_name);
}

RecordReader::RecordReader(int unit, const RecordLayout& layout) : slot_(slot_of_open_unit(unit)), layout_(layout) {
  FileUnit& u = g_units[slot_];
  if (u.last == Direction::write) flush_for_write(u);
  u.last = Direction::read;
}

const FieldCode& RecordReader::next_field() {
  if (field_ == layout_.size()) {
    skip_line(g_units[slot_]);
    field_ = 0;
  }
  return layout_[field_++];
}

void RecordReader::read(std::int32_t& dest) {
  FileUnit& u = g_units[slot_];
  const FieldCode& code = next_field();
  char text[80];
  std::string_view field = collect_number(u, code.w, text);
  RunErrorCode failure;
  if (!parse_integer_field(field, dest, failure)) error_stop(failure, ReportOperation::read, u.file_name());
}

void RecordReader::read(float& dest) {
  FileUnit& u = g_units[slot_];
  const FieldCode& code = next_field();
  char text[80];
  std::string_view field = collect_number(u, code.w, text);
  RunErrorCode failure;
  if (!parse_real_field(field, code.d, dest, failure)) error_stop(failure, ReportOperation::read, u.file_name());
}

void RecordReader::read(TextField dest) {
  const FieldCode& code = next_field();
  collect_text(g_units[slot_], code.w, dest.data, dest.length);
}

void RecordReader::read(CountedRun dest) {
  for (std::int32_t k = 0; k < dest.count; ++k) read(dest.start[k]);
}

void RecordReader::end() { skip_line(g_units[slot_]); }

RecordWriter::RecordWriter(int unit, const RecordLayout& layout) : slot_(slot_of_open_unit(unit)), layout_(layout) {
  FileUnit& u = g_units[slot_];
  if (u.last != Direction::write) {
    // A file opened for reading only refuses every write.
    if (u.read_only) error_stop(RunErrorCode::F6421, ReportOperation::write, u.file_name());
    // The first write of an opening cuts the file at the position reached.
    // Only a regular file has a length to cut: on a device or a pipe the
    // writes themselves tell what the system takes.
    off_t reached = u.last == Direction::read ? u.buffer_start + u.position : 0;
    if (u.regular && (ftruncate(u.fd, reached) != 0 || lseek(u.fd, reached, SEEK_SET) < 0)) {
      error_stop(writing_code(errno), ReportOperation::write, u.file_name());
    }
    u.last = Direction::write;
    u.pending = 0;
  }
}

void RecordWriter::write(float value) {
  FileUnit& u = g_units[slot_];
  if (field_ == layout_.size()) {
    put(u, "\r\n", 2);
    field_ = 0;
  }
  const FieldCode& code = layout_[field_++];
  char code_letter = code.kind == FieldKind::E ? 'E' : 'F';
  if (u.pending + code.w < kBufferSize) {  // format straight into the buffer
    format_real_field(value, code_letter, code.w, code.d, reinterpret_cast<char*>(u.buffer + u.pending));
    u.pending += code.w;
    return;
  }
  char text[80];
  format_real_field(value, code_letter, code.w, code.d, text);
  put(u, text, code.w);
}

void RecordWriter::end() {
  FileUnit& u = g_units[slot_];
  if (u.pending + 2 < kBufferSize) {
    u.buffer[u.pending] = '\r';
    u.buffer[u.pending + 1] = '\n';
    u.pending += 2;
    return;
  }
  put(u, "\r\n", 2);
}

void write_record(int unit, const RecordLayout& layout, std::initializer_list<float> values) {
  RecordWriter writer(unit, layout);
  for (float v : values) writer.write(v);
  writer.end();
}

}  // namespace calc
