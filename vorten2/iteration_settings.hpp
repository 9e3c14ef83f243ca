// The iteration settings of a strain-compatible run, read from "VORTEN2.INI".
#pragma once

namespace calc {

// The one IterationSettingsRecord, layout (3F10.3). Every value is taken as read.
struct IterationSettings {
  float strain_ratio = 0;  // factor of the peak strain in the effective strain
  float tolerance = 0;     // relative change of the effective strain that ends the iteration
  float duration = 0;      // duration of the motion in the random-vibration peak estimate
};

// Opens "VORTEN2.INI" on unit 5, reads its first record into `settings` and closes the file.
// The first file operation of a run.
void read_iteration_settings(IterationSettings& settings);

}  // namespace calc
