// vorten: the linear transfer function of a layered soil column.
//
// Reads the soil profile of "VORTEN.DAT" and writes to "VORTEN.TRF" one
// TransferRecord (amplitude and phase of the surface-to-outcrop ratio) per
// frequency of the grid, each record written before the next frequency is
// computed.
//
// Statement positions (the location part of a report):
//   1 notice, 2 open VORTEN.DAT, 3 open VORTEN.TRF, 4 read the header,
//   5 layer index test, 6 read a LayerRecord, 7 close VORTEN.DAT, 8 grid,
//   9 frequency index test and 10 write of a profile without soil layers,
//   11 frequency index test and 12 write of a computed frequency,
//   13 close VORTEN.TRF, 14 stop;
//   the transfer function itself shows 102 .. 122 (kTransferPositionBase + step).
#include <array>
#include <cstdint>

#include "records/fixed_column_io.hpp"
#include "records/run_frame.hpp"
#include "soil/profile_files.hpp"
#include "soil/transfer_function.hpp"

namespace calc {

namespace {

constexpr std::int32_t kFrequencyCapacity = 40000;

// The run's storage, zero at the start.
FrequencyGrid grid;
LayerTable layers;
TransferWork work;
std::array<float, kFrequencyCapacity> amplitude{};
float phase = 0;

}  // namespace

[[noreturn]] void linear_transfer_main() {
  // 1. The notice.
  at(1);
  console_notice({
      "",
      "",
      "",
      "             SE ESTA CALCULANDO LA FUNCION",
      "               DE TRANSFERENCIA DEL SUELO",
      "",
      "                CUANDO TERMINE EL CALCULO",
      "              CIERRE LA VENTANA DOS Window",
      "",
      "",
      "",
  });

  // 3. The files (the complex constants of step 2 are those of the transfer function).
  at(2);
  open_input_file(kProfileUnit, kProfileFileName);
  at(3);
  open_output_file(kTransferUnit, kTransferFileName);

  // 4-6. The profile.
  at(4);
  ProfileHeaderRecord header = read_profile_header(kProfileUnit);
  std::int32_t layer_count = header.layer_count;
  for (std::int32_t i = 1; i <= layer_count; ++i) {
    at(5);
    check_index(i, 1, LayerTable::kCapacity);
    at(6);
    layers.layer(i) = read_layer_record(kProfileUnit);
  }
  at(7);
  close_file(kProfileUnit);

  // 7. The grid.
  at(8);
  grid = make_frequency_grid(header.max_frequency, header.frequency_count);

  if (layer_count <= 1) {
    // 8. No soil layer: the surface moves as the outcrop. The run end closes "VORTEN.TRF".
    for (std::int64_t j = 1; j <= grid.frequency_count; ++j) {
      at(9);
      check_index(j, 1, kFrequencyCapacity);
      amplitude[static_cast<std::size_t>(j - 1)] = 1.0f;
      at(10);
      write_amplitude_record(kTransferUnit, amplitude[static_cast<std::size_t>(j - 1)]);
    }
  } else {
    // 9. The transfer function, each frequency written as soon as it is computed.
    compute_transfer_function(grid, layers, layer_count, work, [](std::int32_t j, float a, float p) {
      at(11);
      check_index(j, 1, kFrequencyCapacity);
      amplitude[static_cast<std::size_t>(j - 1)] = a;
      phase = p;
      at(12);
      write_transfer_record(kTransferUnit, amplitude[static_cast<std::size_t>(j - 1)], phase);
    });
    // 10.
    at(13);
    close_file(kTransferUnit);
  }

  // 11.
  at(14);
  stop_run();
}

}  // namespace calc

int main(int argc, char** argv) {
  calc::start_run("vorten", argc, argv);
  calc::linear_transfer_main();
}
