// The program vorten2: the transfer function of a soil column with strain-compatible soil
// properties, from "VORTEN2.INI", "VORTEN.DAT" and the curve file to "VORTEN.TRF".
#pragma once

#include "vorten2/run_state.hpp"

namespace calc {

// The whole run: notice, iteration settings, site data, scale of the input motion, curve file,
// then the trivial transfer function of a column without soil layers or the strain iteration.
// Ends the run; never returns. The run frame must have been started.
[[noreturn]] void nonlinear_transfer_main(StrainRunState& state);

// Opens "VORTEN.DAT" (unit 5) and "VORTEN.TRF" (unit 6), reads the whole of "VORTEN.DAT" into
// the run state (header, layers, curve-file name, input spectrum), derives the soil thickness
// and the frequency grid, and closes "VORTEN.DAT"; "VORTEN.TRF" stays open and unwritten.
void read_site_data(StrainRunState& state);

// input_peak = the random-vibration peak of the input spectrum over the duration;
// scale_factor = target_peak_acceleration / input_peak.
void scale_input_spectrum(StrainRunState& state);

}  // namespace calc
