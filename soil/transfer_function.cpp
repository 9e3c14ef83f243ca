/*
 * Computes, one frequency at a time, how a layered soil column changes the amplitude and phase of
 * motion relative to an outcrop. Layer moduli and velocities are derived once; each frequency then
 * passes through half-space wavenumbers, one matrix per soil layer, their product and the ratio.
 * The stages hand values on through TransferWork, so compute_layer_properties must run before the
 * first compute_frequency. Values are rounded to single where they are stored, so regrouping an
 * expression or keeping a stored value wide can change the last digits.
 */
#include "soil/transfer_function.hpp"

#include "records/run_frame.hpp"

namespace calc {

namespace {

// Constants with their precisions.
constexpr float kPi = 3.1415927f;
constexpr float kGravity = 9.81f;
constexpr float kPercent = 100.0f;
constexpr float kTwo = 2.0f;
// Step 21 halves the modulus again, so this 2 cancels in the amplitude; the phase does not depend
// on it.
constexpr double kOutcropNumerator = 2.0;
constexpr xcomplex kImaginaryUnit{0, 1};
constexpr scomplex kComplexOne{1, 0};
constexpr scomplex kComplexZero{0, 0};

// Marks step `step` of the computation as the statement being executed.
void at_step(int step) { at(kTransferPositionBase + step); }

xcomplex real(ext x) { return {x, 0}; }
xcomplex negate(xcomplex z) { return {-z.re, -z.im}; }
scomplex conj(scomplex z) { return {z.re, -z.im}; }

// Steps 2 to 6 for one layer.
void derive_layer(const SoilLayer& layer, scomplex& complex_modulus, scomplex& complex_velocity) {
  at_step(2);
  float density = to_single(ext(layer.unit_weight) / kGravity);
  at_step(3);
  float damping_fraction = to_single(ext(layer.damping_percent) / kPercent);
  at_step(4);
  // The root and the damping fraction form a complex number of modulus one: 5 percent gives about
  // 0.99875 - 0.05i. It turns the velocity in the complex plane and keeps its magnitude.
  xcomplex root = real(m_sqrt(ext(1) - ext(damping_fraction) * damping_fraction));
  scomplex damping_factor = to_single(sub(root, scale(kImaginaryUnit, damping_fraction)));
  at_step(5);
  xcomplex factor = widen(damping_factor);
  complex_modulus = to_single(
      scale(scale(scale(mul(factor, factor), layer.shear_velocity), layer.shear_velocity), density));
  at_step(6);
  complex_velocity = to_single(scale(factor, layer.shear_velocity));
}

}  // namespace

void compute_layer_properties(const LayerTable& layers, std::int32_t layer_count, TransferWork& work) {
  // 1. The start of a call.
  work.incidence_angle = 0.0f;
  // The half-space is left out: with layer_count = 3, layers 1 and 2 get matrices and layer 3 is
  // the base.
  work.soil_layer_count = layer_count - 1;
  // 2-6. The half-space, then the soil layers from the top down.
  derive_layer(layers.layer(layer_count), work.base_complex_modulus, work.base_complex_velocity);
  for (int m = 1; m <= work.soil_layer_count; ++m) {
    auto k = static_cast<std::size_t>(m - 1);
    derive_layer(layers.layer(m), work.complex_modulus[k], work.complex_velocity[k]);
  }
  work.conj_base_complex_velocity = conj(work.base_complex_velocity);
}

void set_frequency(const FrequencyGrid& grid, std::int32_t j, TransferWork& work) {
  at_step(7);
  work.frequency = grid_frequency(grid, j);
  at_step(8);
  work.circular_frequency = to_single(ext(kPi) * work.frequency * kTwo);
  // 9. The quotient serves both wavenumbers unrounded.
  at_step(9);
  xcomplex q = div(real(work.circular_frequency), widen(work.conj_base_complex_velocity));
  // With the angle at 0 the sine makes this wavenumber zero, so the subtraction in step 12 takes
  // nothing away, and the base wavenumber is the quotient itself, rounded.
  work.horizontal_wavenumber = to_single(mul(real(m_sin(work.incidence_angle)), q));
  work.base_wavenumber = to_single(mul(real(m_cos(work.incidence_angle)), q));
}

void build_layer_matrices(float circular_frequency, scomplex horizontal_wavenumber, const LayerTable& layers,
                          TransferWork& work) {
  xcomplex h = widen(horizontal_wavenumber);
  for (int m = 1; m <= work.soil_layer_count; ++m) {
    auto k = static_cast<std::size_t>(m - 1);
    float thickness = layers.layer(m).thickness;
    LayerMatrix& matrix = work.layer_matrix[k];
    // 10. Conjugated modulus and velocity (exact).
    xcomplex g = widen(conj(work.complex_modulus[k]));
    xcomplex v = widen(conj(work.complex_velocity[k]));
    at_step(11);
    work.layer_wavenumber = to_single(div(real(circular_frequency), v));
    at_step(12);
    xcomplex wavenumber = widen(work.layer_wavenumber);
    // The field changes meaning here: step 11 left the wavenumber, now it holds the square less
    // the horizontal part, and step 13 takes the root.
    work.layer_wavenumber = to_single(sub(mul(wavenumber, wavenumber), mul(h, h)));
    at_step(13);
    work.wavenumber_thickness = to_single(scale(m_csqrt(widen(work.layer_wavenumber)), thickness));
    xcomplex kh = widen(work.wavenumber_thickness);
    at_step(14);
    xcomplex sine, cosine;
    m_csincos(kh, sine, cosine);
    matrix(1, 1) = to_single(cosine);
    at_step(15);
    matrix(1, 2) = to_single(scale(div(div(sine, kh), g), thickness));
    at_step(16);
    // Thickness, modulus and kh enter inversely to element (1, 2), so the product of the two is
    // -sin^2 and the determinant stays 1 up to rounding.
    matrix(2, 1) = to_single(negate(divide_by(mul(mul(sine, kh), g), thickness)));
    // 17.
    matrix(2, 2) = matrix(1, 1);
  }
}

void multiply_layer_matrices(TransferWork& work) {
  LayerMatrix& column = work.column_matrix;
  at_step(18);
  column(1, 1) = kComplexOne;
  column(1, 2) = kComplexZero;
  column(2, 1) = kComplexZero;
  column(2, 2) = kComplexOne;
  at_step(19);
  int soil_layers = work.soil_layer_count;
  for (int s = 1; s <= soil_layers; ++s) {
    const LayerMatrix& layer = work.layer_matrix[static_cast<std::size_t>(soil_layers - s)];  // L = N - s
    // The sums read both columns of each row of the old matrix, so the product needs its own
    // storage until all four are done.
    LayerMatrix product;
    for (int r = 1; r <= 2; ++r) {
      for (int c = 1; c <= 2; ++c) {
        scomplex sum = kComplexZero;
        for (int t = 1; t <= 2; ++t)
          sum = to_single(add(widen(sum), mul(widen(column(r, t)), widen(layer(t, c)))));
        product(r, c) = sum;
      }
    }
    column = product;
  }
}

OutcropRatio compute_outcrop_ratio(const LayerMatrix& column_matrix, scomplex base_complex_modulus,
                                   scomplex base_wavenumber) {
  OutcropRatio result;
  at_step(20);
  xcomplex shear_term = mul(widen(column_matrix(2, 1)), kImaginaryUnit);
  // Check case: one undamped layer with the half-space's own properties gives cos kh + i sin kh,
  // of modulus one, hence a ratio of modulus 2 and an amplitude of 1.
  xcomplex denominator =
      sub(widen(column_matrix(1, 1)),
          div(div(shear_term, calc::conj(widen(base_complex_modulus))), widen(base_wavenumber)));
  result.outcrop_ratio = to_single(div(real(kOutcropNumerator), denominator));
  at_step(21);
  result.amplitude = to_single(m_cabs(widen(result.outcrop_ratio)) / kTwo);
  at_step(22);
  // The angle wraps at pi, so the phase can jump by nearly 2 pi between neighbouring frequencies.
  result.phase = to_single(m_atan2(result.outcrop_ratio.im, result.outcrop_ratio.re));
  return result;
}

// Each call overwrites the per-frequency fields and only reads the layer properties, so no result
// depends on the frequency computed before.
void compute_frequency(const FrequencyGrid& grid, const LayerTable& layers, std::int32_t j,
                       TransferWork& work) {
  set_frequency(grid, j, work);
  build_layer_matrices(work.circular_frequency, work.horizontal_wavenumber, layers, work);
  multiply_layer_matrices(work);
  OutcropRatio result =
      compute_outcrop_ratio(work.column_matrix, work.base_complex_modulus, work.base_wavenumber);
  work.outcrop_ratio = result.outcrop_ratio;
  work.amplitude = result.amplitude;
  work.phase = result.phase;
}

}  // namespace calc
