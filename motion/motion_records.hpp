// Readers of the motion-record files "SDAT.DAT" (run data) and "ACEL.DAT"
// (one ground acceleration per line), shared by plimsa and dombral.
//
// Every reader takes the unit number the file was opened on; the defaults are
// the units both programs use: "ACEL.DAT" on unit 5, "SDAT.DAT" on unit 6.
// The readers return no error: a missing line, a malformed field or a count
// beyond a capacity ends the run through error_stop.
#pragma once

#include <array>
#include <cstdint>

namespace calc {

inline constexpr int kAccelerationUnit = 5;  // "ACEL.DAT"
inline constexpr int kRunDataUnit = 6;       // "SDAT.DAT"

inline constexpr int kReductionFactorSlots = 15;
inline constexpr int kTargetDuctilitySlots = 10;
inline constexpr int kAccelerationSlots = 30000;

// The input of one inelastic-spectra run: the eight fields of the first
// record of "SDAT.DAT", the strength-reduction factors, the target
// ductilities and the acceleration record. Slots are numbered from 1; every
// slot holds 0 until it is read, so the slot after the last sample holds 0.
struct SpectraInput {
  std::int32_t sample_count = 0;
  float time_step = 0;
  std::int32_t level_count = 0;
  std::int32_t target_ductility_count = 0;
  std::int32_t period_count = 0;
  float period_step = 0;
  float first_period = 0;
  float damping_ratio = 0;
  std::array<float, kReductionFactorSlots> reduction_factors{};
  std::array<float, kTargetDuctilitySlots> target_ductilities{};
  std::array<float, kAccelerationSlots> ground_acceleration{};

  // Slot j (1-based); the caller keeps j within the capacity.
  float reduction_factor(int j) const { return reduction_factors[static_cast<std::size_t>(j - 1)]; }
  float target_ductility(int k) const { return target_ductilities[static_cast<std::size_t>(k - 1)]; }
  float ground(int k) const { return ground_acceleration[static_cast<std::size_t>(k - 1)]; }
};

// Record 1 of "SDAT.DAT", layout (I8,F8.3,3I8,3F8.3): all eight fields are
// read and interpreted; columns 65 onward are skipped.
void read_motion_header(SpectraInput& input, int unit = kRunDataUnit);

// Record 1 of "SDAT.DAT" read with the layout (I8): only columns 1-8 are
// interpreted, the rest of the line is skipped unread. Returns sample_count.
std::int32_t read_sample_count(int unit = kRunDataUnit);

// Record 2 of "SDAT.DAT", layout (20F8.3): max(level_count, 0) factors into
// slots 1 onward. One line is consumed even when nothing is stored. A
// level_count above the 15 slots ends the run with F6096 before the record is
// read, so nothing is ever stored beyond the slots.
void read_reduction_factors(SpectraInput& input, std::int32_t level_count, int unit = kRunDataUnit);

// Record 3 of "SDAT.DAT", the same for the target ductilities (10 slots).
void read_target_ductilities(SpectraInput& input, std::int32_t target_ductility_count,
                             int unit = kRunDataUnit);

// The next line of "ACEL.DAT", layout (E12.4): columns 1-12, four implied
// decimals when the field has no decimal point. Cheap enough to be called
// once per sample.
float read_acceleration_sample(int unit = kAccelerationUnit);

// Samples 1 to sample_count into ground_acceleration; before sample k is read
// the slot k is checked (1 to 30000, else F6096), so a sample_count above
// 30000 stops before sample 30001 is read. Nothing is read for a count <= 0.
void read_ground_acceleration(SpectraInput& input, std::int32_t sample_count, int unit = kAccelerationUnit);

}  // namespace calc
