// Input files of vorten2 built in the tests, byte by byte with CR LF line ends, and the console
// text of its runs.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace calc::testing {

// A real right-justified in ten columns with the given decimals (always with a decimal point).
inline std::string f10(double value, int decimals = 3) {
  char text[64];
  std::snprintf(text, sizeof text, "%10.*f", decimals, value);
  return text;
}
inline std::string e10(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%10.3E", value);
  return text;
}
// f10, or e10 for values too wide for ten columns in fixed-point form.
inline std::string real10(double value, int decimals = 3) {
  return value < 1e6 && value > -1e5 ? f10(value, decimals) : e10(value);
}
inline std::string i10(long long value) {
  char text[64];
  std::snprintf(text, sizeof text, "%10lld", value);
  return text;
}
inline std::string line(const std::string& text) { return text + "\r\n"; }

inline std::string settings_file(double strain_ratio, double tolerance, double duration) {
  return line(f10(strain_ratio, 5) + f10(tolerance, 5) + f10(duration));
}

struct Layer {
  double shear_velocity, unit_weight, thickness, damping_percent;
};

struct Site {
  double max_frequency = 25.0;
  long long frequency_count = 16;
  long long layer_count = -1;  // -1: the number of layers given
  double target_peak_acceleration = 250.0;
  int target_decimals = 3;
  std::vector<Layer> layers = {{180.0, 17.5, 6.0, 5.0}, {300.0, 19.0, 10.0, 3.0}, {800.0, 22.0, 0.0, 2.0}};
  std::string curve_file_name = "CURVES.DAT";
  std::vector<double> spectrum;  // empty: a smooth spectrum of frequency_count values
};

// A smooth acceleration spectrum rising to a plateau and falling off at high frequencies.
inline std::vector<double> smooth_spectrum(double max_frequency, long long count) {
  std::vector<double> values;
  for (long long j = 1; j <= count; ++j) {
    double f = static_cast<double>(j) * max_frequency / static_cast<double>(count);
    values.push_back(1000.0 * f * f / (2.25 + f * f) / (1.0 + f / 12.0));
  }
  return values;
}

inline std::string site_file(const Site& site) {
  const long long layer_count =
      site.layer_count == -1 ? static_cast<long long>(site.layers.size()) : site.layer_count;
  std::string bytes = line(f10(site.max_frequency) + i10(site.frequency_count) + i10(layer_count) +
                           real10(site.target_peak_acceleration, site.target_decimals));
  for (const Layer& l : site.layers) {
    bytes += line(real10(l.shear_velocity) + real10(l.unit_weight) + real10(l.thickness) +
                  real10(l.damping_percent));
  }
  bytes += line(site.curve_file_name);
  const std::vector<double> spectrum =
      site.spectrum.empty() ? smooth_spectrum(site.max_frequency, site.frequency_count) : site.spectrum;
  for (double v : spectrum) bytes += line(real10(v));
  return bytes;
}

struct CurvePoint {
  double strain_percent, modulus_ratio, damping_value;
};
using Curve = std::vector<CurvePoint>;

inline const Curve kSoftCurve = {
    {0.0001, 1.0, 1.0}, {0.001, 0.95, 1.3}, {0.01, 0.75, 2.2}, {0.1, 0.40, 3.8}, {1.0, 0.12, 5.0}};
inline const Curve kStiffCurve = {
    {0.0001, 1.0, 1.0}, {0.001, 0.98, 1.1}, {0.01, 0.88, 1.7}, {0.1, 0.58, 2.9}, {1.0, 0.25, 4.0}};

// CurveCountRecord, one LayerCurveRecord per soil layer (layer i, curve i) and the curves.
inline std::string curve_file(const std::vector<Curve>& curves, long long soil_layer_count) {
  std::string bytes = line(i10(static_cast<long long>(curves.size())));
  for (long long i = 1; i <= soil_layer_count; ++i) bytes += line(i10(i) + i10(i));
  for (const Curve& curve : curves) {
    bytes += line(i10(static_cast<long long>(curve.size())));
    for (const CurvePoint& p : curve) {
      bytes += line(f10(p.strain_percent, 4) + f10(p.modulus_ratio, 4) + f10(p.damping_value, 4));
    }
  }
  return bytes;
}

// Standard output of a run: the twelve-line notice (its last line stays open).
inline const std::string kNotice =
    "\r\n\r\n\r\n"
    "             SE ESTA CALCULANDO LA FUNCION\r\n"
    "          DE TRANSFERENCIA NO LINEAL DEL SUELO\r\n"
    "\r\n"
    "        ESTE PROCESO PUEDE TARDAR ALGO DE TIEMPO\r\n"
    "                CUANDO TERMINE EL CALCULO\r\n"
    "              CIERRE LA VENTANA DOS Window\r\n"
    "\r\n\r\n";
inline const std::string kStop = "\r\nStop - Program terminated.\r\n\r\n";
// Standard output of a run that ends in a failure report after the notice.
inline const std::string kNoticeThenFailure = kNotice + "\r\n";

// n TransferRecords of a column without soil layers.
inline std::string unit_transfer_file(long long n) {
  std::string bytes;
  for (long long j = 0; j < n; ++j) bytes += "    1.0000\r\n";
  return bytes;
}

}  // namespace calc::testing
