// The records of the soil-profile file "VORTEN.DAT" and of the transfer file
// "VORTEN.TRF", shared by the two soil-column programs.
//
// "VORTEN.DAT", one record per line:
//   ProfileHeaderRecord        (F10.3,2I10)        max_frequency, frequency_count, layer_count
//                              (F10.3,2I10,F10.3)  the same and target_peak_acceleration
//   layer_count LayerRecords   (8F10.3)            four values, top layer first, half-space last
//   CurveFileNameRecord        (A80)               read by the strain-compatible program only
//   frequency_count SpectrumRecords (8F10.3)       one value each, ditto
// "VORTEN.TRF": one TransferRecord (8F10.4) per frequency, amplitude and phase,
// or the amplitude alone for a profile without soil layers.
//
// Each function is one record operation of the record facility: failures
// (malformed field, end of file, full disk, ...) end the run there. Nothing
// is tested for plausibility; the callers set the statement position.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "soil/soil_profile.hpp"

namespace calc {

inline constexpr std::string_view kProfileFileName = "VORTEN.DAT";
inline constexpr std::string_view kTransferFileName = "VORTEN.TRF";
// Unit numbers of the two files in both soil-column programs.
inline constexpr int kProfileUnit = 5;
inline constexpr int kTransferUnit = 6;

struct ProfileHeaderRecord {
  float max_frequency = 0;
  std::int32_t frequency_count = 0;
  std::int32_t layer_count = 0;        // LayerRecords, the half-space included
  float target_peak_acceleration = 0;  // 0 when read with three fields
};

// The header with three fields; columns 31 onwards are not read.
ProfileHeaderRecord read_profile_header(int unit);
// The header with its fourth field, target_peak_acceleration.
ProfileHeaderRecord read_profile_header_with_target(int unit);

// One LayerRecord: the first four fields; columns 41 onwards are not read.
SoilLayer read_layer_record(int unit);

// The CurveFileNameRecord: 80 characters, blank-padded when the line is shorter.
using CurveFileName = std::array<char, 80>;
CurveFileName read_curve_file_name_record(int unit);

// One SpectrumRecord: its first field.
float read_spectrum_record(int unit);

// One TransferRecord with amplitude and phase: 20 characters and CR LF.
void write_transfer_record(int unit, float amplitude, float phase);
// One TransferRecord with the amplitude alone: 10 characters and CR LF.
void write_amplitude_record(int unit, float amplitude);

}  // namespace calc
