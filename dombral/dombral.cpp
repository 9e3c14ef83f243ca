// dombral: the build-up of the Arias intensity of an acceleration record.
//
// Streams "ACEL.DAT" sample by sample and writes after every sample the
// running sum of a(k)^2 + a(k-1)^2 to "IARIA.SAL", one (E12.5) record per
// sample. One sample is held at a time: memory does not grow with the record.
//
// Statement positions (the location part of a report):
//   1 notice, 2 open ACEL.DAT, 3 open SDAT.DAT, 4 open IARIA.SAL,
//   5 read the sample count, 6 read a sample, 7 square, 8 running sum,
//   9 write a record, 10 close ACEL.DAT, 11 close SDAT.DAT, 12 close IARIA.SAL,
//   13 stop.
#include <cstdint>

#include "motion/motion_records.hpp"
#include "records/ext.hpp"
#include "records/fixed_column_io.hpp"
#include "records/run_frame.hpp"

namespace calc {

namespace {

constexpr int kAriasUnit = 7;
const RecordLayout kAriasRecord("(E12.5)");

std::int32_t sample_count = 0;
float acceleration = 0;
float squared_acceleration = 0;
float previous_squared_acceleration = 0;
float running_sum = 0;

}  // namespace

[[noreturn]] void arias_buildup_main() {
  at(1);
  console_notice({
      "",
      "",
      "",
      "     SE ESTA CALCULANDO LA INTENSIDAD DE ARIAS...",
      "",
      "              CUANDO TERMINE EL CALCULO",
      "            CIERRE LA VENTANA DOS Window",
      "",
      "",
      "",
  });

  at(2);
  open_input_file(kAccelerationUnit, "ACEL.DAT");
  at(3);
  open_input_file(kRunDataUnit, "SDAT.DAT");
  at(4);
  open_output_file(kAriasUnit, "IARIA.SAL");

  at(5);
  sample_count = read_sample_count(kRunDataUnit);

  running_sum = 0;
  previous_squared_acceleration = 0;
  const std::int32_t last = sample_count;
  for (std::int32_t k = 1; k <= last; ++k) {
    at(6);
    acceleration = read_acceleration_sample(kAccelerationUnit);
    at(7);
    squared_acceleration = to_single(ext(acceleration) * acceleration);
    at(8);
    running_sum = to_single(ext(squared_acceleration) + previous_squared_acceleration + running_sum);
    previous_squared_acceleration = squared_acceleration;
    at(9);
    write_record(kAriasUnit, kAriasRecord, {running_sum});
  }

  at(10);
  close_file(kAccelerationUnit);
  at(11);
  close_file(kRunDataUnit);
  at(12);
  close_file(kAriasUnit);
  at(13);
  stop_run();
}

}  // namespace calc

int main(int argc, char** argv) {
  calc::start_run("dombral", argc, argv);
  calc::arias_buildup_main();
}
