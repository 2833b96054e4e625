#pragma once

#include <QByteArray>

// An ICC output profile (CMYK to Lab, version 2) for CMYK pictures that
// carry none, modelled on offset printing on coated paper (ISO 12647-2, as
// characterised in the FOGRA39 data set): the measured colours of the 16
// solid ink combinations and of each ink's tone ramp, combined by a
// Yule-Nielsen modified Neugebauer model (n = 1.5, within 2.4 ΔE76 of the
// data set's 1,617 patches on average, 5.1 at worst) and sampled on a grid
// of 11 points an ink. Paper is white (media-relative colorimetry). Made
// once, on first use.
QByteArray standardCmykProfile();
