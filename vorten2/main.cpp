// vorten2: the strain-compatible transfer function of a layered soil column.
#include "records/run_frame.hpp"
#include "vorten2/run_state.hpp"
#include "vorten2/strain_run.hpp"

int main(int argc, char** argv) {
  calc::start_run("vorten2", argc, argv);
  static calc::StrainRunState state;
  calc::nonlinear_transfer_main(state);
}
