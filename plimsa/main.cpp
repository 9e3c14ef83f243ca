/*
 * Hands the command line to the run, which never returns.
 */
#include "plimsa/inelastic_spectra_run.hpp"

int main(int argc, char** argv) { calc::inelastic_spectra_main(argc, argv); }
