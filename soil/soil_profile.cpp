/*
 * Divides max_frequency into even steps and finds any grid frequency from its index without
 * accumulating error: 25 over 200 gives a step of 0.125, and j = 3 gives 2 * 0.125 + 0.125 =
 * 0.375.
 */
#include "soil/soil_profile.hpp"

#include "records/ext.hpp"

namespace calc {

FrequencyGrid make_frequency_grid(float max_frequency, std::int32_t frequency_count) {
  FrequencyGrid grid;
  grid.max_frequency = max_frequency;
  grid.frequency_count = frequency_count;
  grid.frequency_step = to_single(ext(max_frequency) / ext(frequency_count));
  grid.first_frequency = grid.frequency_step;
  return grid;
}

float grid_frequency(const FrequencyGrid& grid, std::int32_t j) {
  return to_single(ext(j - 1) * grid.frequency_step + grid.first_frequency);
}

}  // namespace calc
