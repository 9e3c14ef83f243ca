// Fixed-column text records: the one way the programs open, read, write and
// close their data files.
//
// Files are named by unit numbers chosen by the program. Every failure ends
// the run through error_stop; nothing here returns an error.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string_view>

namespace calc {

enum class FieldKind : std::uint8_t { I, F, E, A };

// One field of a record: Iw, Fw.d, Ew.d or Aw.
struct FieldCode {
  FieldKind kind;
  int w;
  int d;
};

// An ordered list of field codes with repeat counts expanded, given as text
// such as "(I8,F8.3,3I8,3F8.3)". A malformed layout text is a programming
// error and aborts.
class RecordLayout {
 public:
  static constexpr int kMaxFields = 32;
  explicit RecordLayout(std::string_view text);
  int size() const { return count_; }
  const FieldCode& operator[](int k) const { return fields_[static_cast<std::size_t>(k)]; }

 private:
  std::array<FieldCode, kMaxFields> fields_{};
  int count_ = 0;
};

// Connects a unit to an existing file (read and write, else read only, else
// write only). A blank name is answered by the file-name prompt.
void open_input_file(int unit, std::string_view name);
// Connects a unit to a file, created when missing; an existing file keeps its
// content until the first record is written on the unit, which cuts it.
void open_output_file(int unit, std::string_view name);
// Writes out buffered records and closes the unit; nothing for a closed unit.
void close_file(int unit);
// Closes every open unit, each written out as far as the system takes it;
// the first that fails ends the run with its report. Every run end closes the
// units the same way: the first opening hands that step to the run frame.
void close_all_files();

// Destinations of a read besides int32 and float.
struct TextField {
  char* data;   // text variable of `length` characters
  int length;
};
struct CountedRun {
  float* start;        // first slot
  std::int32_t count;  // max(count, 0) consecutive reals
};

// Stepwise read of one record operation: items are transferred in order, each
// before the next call returns; end() skips the rest of the current line.
class RecordReader {
 public:
  RecordReader(int unit, const RecordLayout& layout);
  RecordReader(int unit, RecordLayout&& layout) = delete;  // the layout must outlive the operation
  void read(std::int32_t& dest);
  void read(float& dest);
  void read(TextField dest);
  void read(CountedRun dest);
  void end();

 private:
  const FieldCode& next_field();
  int slot_;
  const RecordLayout& layout_;
  int field_ = 0;
};

// Stepwise write of one record operation: each value is formatted into the
// unit's buffer as it is handed over; end() ends the record with CR LF.
class RecordWriter {
 public:
  RecordWriter(int unit, const RecordLayout& layout);
  RecordWriter(int unit, RecordLayout&& layout) = delete;  // the layout must outlive the operation
  void write(float value);
  void end();

 private:
  int slot_;
  const RecordLayout& layout_;
  int field_ = 0;
};

// One-shot forms.
template <typename... Dest>
void read_record(int unit, const RecordLayout& layout, Dest&&... dests) {
  RecordReader reader(unit, layout);
  (reader.read(dests), ...);
  reader.end();
}
void write_record(int unit, const RecordLayout& layout, std::initializer_list<float> values);

}  // namespace calc
