// Statement positions of vorten2, shown in the location part of its failure reports. One list
// for the whole program so that every failing step has its own stable number.
#pragma once

namespace calc::positions {

// The notice.
inline constexpr int kWriteNotice = 1;

// Iteration settings.
inline constexpr int kOpenSettings = 10;
inline constexpr int kReadSettings = 11;
inline constexpr int kCloseSettings = 12;

// Site data: "VORTEN.DAT" and the opening of "VORTEN.TRF".
inline constexpr int kOpenProfile = 20;
inline constexpr int kOpenTransfer = 21;
inline constexpr int kReadHeader = 22;
inline constexpr int kReadLayer = 23;
inline constexpr int kSumThickness = 24;
inline constexpr int kSoilThickness = 25;
inline constexpr int kFrequencyStep = 26;
inline constexpr int kReadCurveFileName = 27;
inline constexpr int kReadSpectrum = 28;
inline constexpr int kCloseProfile = 29;

// Scale of the input motion.
inline constexpr int kScaleFactor = 30;

// Random-vibration peak estimate.
inline constexpr int kMomentEndTerms = 40;
inline constexpr int kMomentInterior = 41;
inline constexpr int kMomentStep = 42;
inline constexpr int kMomentValue = 43;
inline constexpr int kRmsValue = 44;
inline constexpr int kCycleCount = 45;
inline constexpr int kPeakFactorRoot = 46;
inline constexpr int kPeakFactor = 47;
inline constexpr int kPeak = 48;

// Curve file.
inline constexpr int kOpenCurveFile = 50;
inline constexpr int kReadCurveCount = 51;
inline constexpr int kReadLayerCurve = 52;
inline constexpr int kReadPointCount = 53;
inline constexpr int kCurveStart = 54;
inline constexpr int kReadCurvePoint = 55;
inline constexpr int kCurvePointValues = 56;

// Output of a column without soil layers.
inline constexpr int kWriteUnitRecords = 60;

// Strain iteration.
inline constexpr int kTransferFunction = 70;
inline constexpr int kDisplacementSpectrum = 71;
inline constexpr int kPeakDisplacement = 72;
inline constexpr int kEffectiveStrain = 73;
inline constexpr int kConvergenceTest = 74;
inline constexpr int kPassBound = 75;
inline constexpr int kCurveScan = 76;
inline constexpr int kLayerVelocity = 77;
inline constexpr int kLayerDamping = 78;
inline constexpr int kWriteTransfer = 79;
inline constexpr int kCloseTransfer = 80;

}  // namespace calc::positions
