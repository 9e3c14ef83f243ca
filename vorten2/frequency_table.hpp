// A table of one single-precision value per frequency of the grid: the input spectrum, the
// transfer function of a pass and the surface displacement spectrum.
#pragma once

#include <array>
#include <cstdint>

namespace calc {

class FrequencyTable {
 public:
  static constexpr std::int32_t kCapacity = 16384;

  // Value j, 1 <= j <= kCapacity. The callers test j against the capacity where a value
  // enters the table.
  float& operator()(std::int64_t j) { return values_[static_cast<std::size_t>(j - 1)]; }
  float operator()(std::int64_t j) const { return values_[static_cast<std::size_t>(j - 1)]; }

 private:
  std::array<float, kCapacity> values_{};
};

}  // namespace calc
