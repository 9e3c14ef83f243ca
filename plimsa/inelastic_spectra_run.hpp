// The run of the program plimsa.
#pragma once

namespace calc {

// The whole run: notice, the six files, the inputs, per period the elastic
// column, the strength-reduction levels and the four rows, the closing of the
// files and the stop line. Does not return.
[[noreturn]] void inelastic_spectra_main(int argc, char** argv);

}  // namespace calc
