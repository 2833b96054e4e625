#include "image/standardcmyk.h"

#include <lcms2.h>

#include <array>
#include <cmath>
#include <memory>

namespace {

// The FOGRA39 data set's measurements (CIE XYZ, D50, 2°), as distributed
// with Debian's icc-profiles-free under the zlib licence.

// Each combination of solid inks, indexed by its bits: cyan 8, magenta 4,
// yellow 2, black 1.
constexpr double solids[16][3] = {
    {84.48, 87.62, 74.57}, {2.02, 2.10, 1.73},  {69.17, 74.16, 7.04}, {1.84, 2.04, 0.82},
    {33.03, 16.79, 15.01}, {1.61, 1.18, 0.89},  {30.20, 16.02, 2.30}, {1.56, 1.31, 0.65},
    {15.02, 22.93, 52.85}, {0.91, 1.18, 1.79},  {8.16, 18.42, 6.74},  {0.89, 1.31, 0.85},
    {5.67, 4.10, 15.67},   {0.99, 0.87, 1.08},  {3.66, 3.80, 3.13},   {0.93, 0.97, 0.69},
};

struct RampPoint {
    double tone;  // the ink's nominal coverage, 0..1
    double value; // the component it absorbs most: X for cyan, Y for magenta and black, Z for yellow
};

// Each ink alone on paper, in order cyan, magenta, yellow, black.
constexpr RampPoint cyanRamp[] = {
    {0, 84.48},     {0.02, 82.69}, {0.03, 81.74}, {0.05, 79.85}, {0.07, 77.99}, {0.1, 75.23},
    {0.15, 70.70},  {0.2, 66.20},  {0.25, 61.98}, {0.3, 57.73},  {0.4, 49.39},  {0.5, 41.81},
    {0.55, 38.22},  {0.6, 34.66},  {0.7, 28.34},  {0.75, 25.50}, {0.8, 22.87},  {0.85, 20.55},
    {0.9, 18.50},   {0.95, 16.68}, {0.98, 15.68}, {1, 15.02}};
constexpr RampPoint magentaRamp[] = {
    {0, 87.62},     {0.02, 85.69}, {0.03, 84.67}, {0.05, 82.64}, {0.07, 80.65}, {0.1, 77.75},
    {0.15, 73.01},  {0.2, 68.34},  {0.25, 63.68}, {0.3, 59.18},  {0.4, 50.57},  {0.5, 42.52},
    {0.55, 38.82},  {0.6, 35.34},  {0.7, 29.06},  {0.75, 26.30}, {0.8, 23.72},  {0.85, 21.51},
    {0.9, 19.70},   {0.95, 18.16}, {0.98, 17.32}, {1, 16.79}};
constexpr RampPoint yellowRamp[] = {
    {0, 74.57},     {0.02, 72.72}, {0.03, 71.75}, {0.05, 69.85}, {0.07, 67.97}, {0.1, 65.10},
    {0.15, 60.45},  {0.2, 55.96},  {0.25, 51.44}, {0.3, 47.04},  {0.4, 38.69},  {0.5, 31.07},
    {0.55, 27.55},  {0.6, 24.17},  {0.7, 18.17},  {0.75, 15.60}, {0.8, 13.27},  {0.85, 11.30},
    {0.9, 9.66},    {0.95, 8.27},  {0.98, 7.52},  {1, 7.04}};
constexpr RampPoint blackRamp[] = {
    {0, 87.62},    {0.02, 84.92}, {0.03, 83.52}, {0.05, 80.77}, {0.07, 78.07}, {0.1, 74.10}, {0.15, 67.77},
    {0.2, 61.77},  {0.25, 55.75}, {0.3, 50.08},  {0.4, 39.73},  {0.5, 30.19},  {0.6, 22.11}, {0.7, 14.92},
    {0.75, 11.93}, {0.8, 9.33},   {0.85, 6.96},  {0.9, 4.98},   {0.95, 3.37},  {0.98, 2.56}, {1, 2.10}};

constexpr double yuleNielsen = 1.5;
constexpr int gridPoints = 11;

struct Ramp {
    const RampPoint *points;
    int count;
};

// The area an ink really covers at nominal `tone` (larger, for the dots'
// spread on paper), from its ramp: the coverage that gives the measured
// value in the Yule-Nielsen model of one ink on paper.
double effectiveCoverage(const Ramp &ramp, double tone)
{
    const double paper = std::pow(ramp.points[0].value, 1 / yuleNielsen);
    const double solid = std::pow(ramp.points[ramp.count - 1].value, 1 / yuleNielsen);
    int i = 1;
    while (i < ramp.count - 1 && ramp.points[i].tone < tone)
        ++i;
    const RampPoint &a = ramp.points[i - 1], &b = ramp.points[i];
    const double t = (tone - a.tone) / (b.tone - a.tone);
    const double value = std::pow(a.value + t * (b.value - a.value), 1 / yuleNielsen);
    return std::clamp((paper - value) / (paper - solid), 0.0, 1.0);
}

// The colour (XYZ, D50) of inks at nominal tones cmyk.
std::array<double, 3> printed(const double (&cmyk)[4])
{
    static const Ramp ramps[4] = {{cyanRamp, int(std::size(cyanRamp))},
                                  {magentaRamp, int(std::size(magentaRamp))},
                                  {yellowRamp, int(std::size(yellowRamp))},
                                  {blackRamp, int(std::size(blackRamp))}};
    double area[4];
    for (int i = 0; i < 4; ++i)
        area[i] = effectiveCoverage(ramps[i], cmyk[i]);
    std::array<double, 3> sum = {0, 0, 0};
    for (int combination = 0; combination < 16; ++combination) {
        // Demichel: the share of paper covered by exactly these inks.
        double weight = 1;
        for (int i = 0; i < 4; ++i)
            weight *= combination & (8 >> i) ? area[i] : 1 - area[i];
        for (int c = 0; c < 3; ++c)
            sum[c] += weight * std::pow(solids[combination][c], 1 / yuleNielsen);
    }
    for (double &c : sum)
        c = std::pow(c, yuleNielsen);
    return sum;
}

struct ProfileCloser {
    void operator()(void *profile) const { cmsCloseProfile(profile); }
};
struct PipelineDeleter {
    void operator()(cmsPipeline *pipeline) const { cmsPipelineFree(pipeline); }
};

QByteArray makeProfile()
{
    const std::unique_ptr<void, ProfileCloser> profile(cmsCreateProfilePlaceholder(nullptr));
    if (!profile)
        return QByteArray();
    cmsSetProfileVersion(profile.get(), 2.1);
    cmsSetDeviceClass(profile.get(), cmsSigOutputClass);
    cmsSetColorSpace(profile.get(), cmsSigCmykData);
    cmsSetPCS(profile.get(), cmsSigLabData);
    cmsWriteTag(profile.get(), cmsSigMediaWhitePointTag, cmsD50_XYZ());
    const std::unique_ptr<cmsPipeline, PipelineDeleter> lut(cmsPipelineAlloc(nullptr, 4, 3));
    cmsStage *table = cmsStageAllocCLut16bit(nullptr, gridPoints, 4, 3, nullptr);
    if (!lut || !table)
        return QByteArray();
    const auto sample = [](const cmsUInt16Number in[], cmsUInt16Number out[], void *) -> cmsInt32Number {
        const double cmyk[4] = {in[0] / 65535.0, in[1] / 65535.0, in[2] / 65535.0, in[3] / 65535.0};
        const std::array<double, 3> xyz = printed(cmyk);
        // Media-relative: paper is the white of the connection space.
        const cmsCIEXYZ *white = cmsD50_XYZ();
        const cmsCIEXYZ relative = {xyz[0] / solids[0][0] * white->X, xyz[1] / solids[0][1] * white->Y,
                                    xyz[2] / solids[0][2] * white->Z};
        cmsCIELab lab;
        cmsXYZ2Lab(white, &lab, &relative);
        cmsFloat2LabEncodedV2(out, &lab);
        return 1;
    };
    cmsStageSampleCLut16bit(table, sample, nullptr, 0);
    cmsPipelineInsertStage(lut.get(), cmsAT_END, table);
    if (!cmsWriteTag(profile.get(), cmsSigAToB0Tag, lut.get()))
        return QByteArray();
    cmsUInt32Number length = 0;
    QByteArray icc;
    if (cmsSaveProfileToMem(profile.get(), nullptr, &length) && length > 0) {
        icc.resize(qsizetype(length));
        if (!cmsSaveProfileToMem(profile.get(), icc.data(), &length))
            icc.clear();
    }
    return icc;
}

} // namespace

QByteArray standardCmykProfile()
{
    static const QByteArray profile = makeProfile();
    return profile;
}
