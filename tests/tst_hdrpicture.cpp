#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <QTest>

#include "image/imageloader.h"
#include "testsupport.h"

#include <libheif/heif.h>

#ifdef TEMBRISK_HAVE_AVIF
#include <avif/avif.h>
#endif
#ifdef TEMBRISK_HAVE_JXL
#include "tests/jxlwriter.h"
#endif

#include <cmath>
#include <functional>
#include <memory>

// PQ and HLG pictures (HEIC, AVIF and JPEG XL) toned for a screen of standard range: mid-tones as a
// picture of standard range shows them, highlights graded up to the
// content's peak instead of clipped, BT.2020 colours in sRGB's.
// A patch's samples: signals of 0..1.
struct Sample {
    double r, g, b;
};
Q_DECLARE_METATYPE(Sample)

class TestHdrPicture : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init() { TestSupport::failOnUnexpectedWarnings(); }

    void midTonesKept_data();
    void midTonesKept();
    void highlightsGraded_data();
    void highlightsGraded();
    void hlgWhereReferenceWhiteIs_data();
    void hlgWhereReferenceWhiteIs();
    void absurdPeakBounded_data();
    void absurdPeakBounded();
    void paddedCodedPictureDecodes();

private:
    static void addFormats(const std::function<void(const QByteArray &)> &rows);
    QString write(const QByteArray &format, const QByteArray &bytes);

    QTemporaryDir dir;
    int written = 0;
};

namespace {

constexpr int patch = 8; // pixels a side of each patch of the ramps
constexpr double referenceWhite = 203; // cd/m², HDR's diffuse white

// SMPTE ST 2084's inverse: cd/m² as a PQ signal of 0..1.
double pq(double nits)
{
    constexpr double m1 = 2610.0 / 16384, m2 = 2523.0 / 4096 * 128;
    constexpr double c1 = 3424.0 / 4096, c2 = 2413.0 / 4096 * 32, c3 = 2392.0 / 4096 * 32;
    const double y = std::pow(nits / 10000, m1);
    return std::pow((c1 + c2 * y) / (1 + c3 * y), m2);
}

Sample grey(double signal)
{
    return {signal, signal, signal};
}

// The 8-bit sRGB code of linear light `v` (0..1): what a picture of
// standard range shows for it.
int srgb(double v)
{
    const double encoded = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return int(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
}

struct Deleter {
    void operator()(heif_context *context) const { heif_context_free(context); }
    void operator()(heif_image *image) const { heif_image_release(image); }
    void operator()(heif_encoder *encoder) const { heif_encoder_release(encoder); }
    void operator()(heif_encoding_options *options) const { heif_encoding_options_free(options); }
    void operator()(heif_color_profile_nclx *nclx) const { heif_nclx_color_profile_free(nclx); }
};

heif_error append(heif_context *, const void *data, size_t size, void *out)
{
    static_cast<QByteArray *>(out)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

// A HEIC of one row of patches, 10 bits a sample in BT.2020, coded without
// loss (but for the rounding of BT.2020's YCbCr), with the transfer and
// content light level given (0: none). Its coded picture is padded to whole
// coding blocks: 64 pixels a side for a picture this small.
QByteArray hdrHeic(const QList<Sample> &patches, heif_transfer_characteristics transfer, int maxContentLight = 0)
{
    const int width = int(patches.size()) * patch;
    heif_image *raw = nullptr;
    if (heif_image_create(width, patch, heif_colorspace_RGB, heif_chroma_interleaved_RRGGBB_LE, &raw).code
        != heif_error_Ok)
        return QByteArray();
    const std::unique_ptr<heif_image, Deleter> image(raw);
    if (heif_image_add_plane(image.get(), heif_channel_interleaved, width, patch, 10).code != heif_error_Ok)
        return QByteArray();
    int stride = 0;
    uint8_t *plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
    for (int y = 0; y < patch; ++y) {
        for (int x = 0; x < width; ++x) {
            const Sample &s = patches.at(x / patch);
            const double channels[3] = {s.r, s.g, s.b};
            for (int c = 0; c < 3; ++c) {
                const auto code = quint16(std::lround(std::clamp(channels[c], 0.0, 1.0) * 1023));
                plane[y * stride + (x * 3 + c) * 2] = uint8_t(code & 0xff);
                plane[y * stride + (x * 3 + c) * 2 + 1] = uint8_t(code >> 8);
            }
        }
    }
    const std::unique_ptr<heif_color_profile_nclx, Deleter> nclx(heif_nclx_color_profile_alloc());
    nclx->color_primaries = heif_color_primaries_ITU_R_BT_2020_2_and_2100_0;
    nclx->transfer_characteristics = transfer;
    nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_2020_2_non_constant_luminance;
    nclx->full_range_flag = 1;
    if (heif_image_set_nclx_color_profile(image.get(), nclx.get()).code != heif_error_Ok)
        return QByteArray();
    if (maxContentLight > 0) {
        const heif_content_light_level level = {quint16(maxContentLight), quint16(maxContentLight)};
        heif_image_set_content_light_level(image.get(), &level);
    }

    const std::unique_ptr<heif_context, Deleter> context(heif_context_alloc());
    heif_encoder *encoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &encoder).code != heif_error_Ok)
        return QByteArray();
    const std::unique_ptr<heif_encoder, Deleter> ownedEncoder(encoder);
    heif_encoder_set_lossless(encoder, 1);
    const std::unique_ptr<heif_encoding_options, Deleter> options(heif_encoding_options_alloc());
    options->output_nclx_profile = nclx.get();
    options->macOS_compatibility_workaround_no_nclx_profile = 0;
    if (heif_context_encode_image(context.get(), image.get(), encoder, options.get(), nullptr).code
        != heif_error_Ok)
        return QByteArray();
    QByteArray bytes;
    heif_writer writer = {1, append};
    if (heif_context_write(context.get(), &writer, &bytes).code != heif_error_Ok)
        return QByteArray();
    return bytes;
}

#ifdef TEMBRISK_HAVE_JXL
// A JPEG XL of one row of patches in BT.2020, 16 bits a sample, graded for
// `peakNits` (0: PQ's whole range): coded without loss in its own signal,
// or lossy (in XYB, which the decoder turns back into that signal).
QByteArray hdrJxl(const QList<Sample> &patches, heif_transfer_characteristics transfer, int peakNits, bool lossy)
{
    const int width = int(patches.size()) * patch;
    const std::unique_ptr<JxlEncoder, void (*)(JxlEncoder *)> encoder(JxlEncoderCreate(nullptr), JxlEncoderDestroy);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(width);
    info.ysize = uint32_t(patch);
    info.bits_per_sample = 16;
    info.num_color_channels = 3;
    info.uses_original_profile = lossy ? JXL_FALSE : JXL_TRUE;
    info.intensity_target = peakNits > 0 ? float(peakNits) : 10000.0f;
    JxlColorEncoding colour = {};
    colour.color_space = JXL_COLOR_SPACE_RGB;
    colour.white_point = JXL_WHITE_POINT_D65;
    colour.primaries = JXL_PRIMARIES_2100;
    colour.transfer_function = transfer == heif_transfer_characteristic_ITU_R_BT_2100_0_HLG
        ? JXL_TRANSFER_FUNCTION_HLG
        : transfer == heif_transfer_characteristic_ITU_R_BT_2100_0_PQ ? JXL_TRANSFER_FUNCTION_PQ
                                                                       : JXL_TRANSFER_FUNCTION_SRGB;
    colour.rendering_intent = JXL_RENDERING_INTENT_RELATIVE;
    if (JxlEncoderSetBasicInfo(encoder.get(), &info) != JXL_ENC_SUCCESS
        || JxlEncoderSetColorEncoding(encoder.get(), &colour) != JXL_ENC_SUCCESS)
        return QByteArray();
    JxlEncoderFrameSettings *settings = JxlEncoderFrameSettingsCreate(encoder.get(), nullptr);
    if (lossy)
        JxlEncoderSetFrameDistance(settings, 0.3f);
    else
        JxlEncoderSetFrameLossless(settings, JXL_TRUE);
    JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, 1);
    QList<quint16> samples;
    for (int y = 0; y < patch; ++y) {
        for (int x = 0; x < width; ++x) {
            const Sample &s = patches.at(x / patch);
            for (const double v : {s.r, s.g, s.b})
                samples.append(quint16(std::lround(std::clamp(v, 0.0, 1.0) * 65535)));
        }
    }
    const JxlPixelFormat format = {3, JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
    if (JxlEncoderAddImageFrame(settings, &format, samples.constData(), size_t(samples.size()) * 2)
        != JXL_ENC_SUCCESS)
        return QByteArray();
    JxlEncoderCloseInput(encoder.get());
    return JxlWriter::output(encoder.get());
}
#endif

#ifdef TEMBRISK_HAVE_AVIF
// An AVIF of one row of patches, 10 bits a sample in BT.2020 (4:4:4, full
// range), coded at the encoder's finest quantizer, written by libavif (as
// avifenc writes them).
QByteArray hdrAvif(const QList<Sample> &patches, heif_transfer_characteristics transfer)
{
    const int width = int(patches.size()) * patch;
    const std::unique_ptr<avifImage, void (*)(avifImage *)> image(
        avifImageCreate(uint32_t(width), patch, 10, AVIF_PIXEL_FORMAT_YUV444), avifImageDestroy);
    image->colorPrimaries = AVIF_COLOR_PRIMARIES_BT2020;
    image->transferCharacteristics = avifTransferCharacteristics(transfer);
    image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_BT2020_NCL;
    image->yuvRange = AVIF_RANGE_FULL;
    QList<quint16> samples;
    for (int y = 0; y < patch; ++y) {
        for (int x = 0; x < width; ++x) {
            const Sample &s = patches.at(x / patch);
            for (const double v : {s.r, s.g, s.b})
                samples.append(quint16(std::lround(std::clamp(v, 0.0, 1.0) * 1023)));
        }
    }
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image.get());
    rgb.format = AVIF_RGB_FORMAT_RGB;
    rgb.depth = 10;
    rgb.pixels = reinterpret_cast<uint8_t *>(samples.data());
    rgb.rowBytes = uint32_t(width * 6);
    if (avifImageRGBToYUV(image.get(), &rgb) != AVIF_RESULT_OK)
        return QByteArray();
    const std::unique_ptr<avifEncoder, void (*)(avifEncoder *)> encoder(avifEncoderCreate(), avifEncoderDestroy);
    encoder->minQuantizer = encoder->maxQuantizer = AVIF_QUANTIZER_LOSSLESS;
    encoder->speed = 9;
    avifRWData output = AVIF_DATA_EMPTY;
    if (avifEncoderWrite(encoder.get(), image.get(), &output) != AVIF_RESULT_OK)
        return QByteArray();
    const QByteArray bytes(reinterpret_cast<const char *>(output.data), qsizetype(output.size));
    avifRWDataFree(&output);
    return bytes;
}
#endif

// The file of `format` ("heic", "avif", "jxl" or "lossy jxl") of one row of
// patches; see hdrHeic, hdrAvif and hdrJxl. AVIF carries no content light
// level here (libavif writes none).
QByteArray hdrFile(const QByteArray &format, const QList<Sample> &patches, heif_transfer_characteristics transfer,
                   int peakNits = 0)
{
#ifdef TEMBRISK_HAVE_JXL
    if (format == "jxl" || format == "lossy jxl")
        return hdrJxl(patches, transfer, peakNits, format == "lossy jxl");
#endif
#ifdef TEMBRISK_HAVE_AVIF
    if (format == "avif")
        return hdrAvif(patches, transfer);
#endif
    return format == "heic" ? hdrHeic(patches, transfer, peakNits) : QByteArray();
}

// Each patch's colour at its centre, as drawn.
QList<QColor> drawnPatches(const QString &path, qsizetype count)
{
    const QImage image = ImageDecoder(path).read();
    QList<QColor> colours;
    if (image.size() != QSize(int(count) * patch, patch))
        return colours;
    for (qsizetype i = 0; i < count; ++i)
        colours.append(image.pixelColor(int(i) * patch + patch / 2, patch / 2));
    return colours;
}

} // namespace

void TestHdrPicture::initTestCase()
{
    configureImageReading();
    if (!heif_have_encoder_for_format(heif_compression_HEVC) || !heif_have_decoder_for_format(heif_compression_HEVC))
        QSKIP("libheif has no HEVC encoder and decoder here");
}

// Every test runs on both formats that carry PQ and HLG.
void TestHdrPicture::addFormats(const std::function<void(const QByteArray &)> &rows)
{
    rows("heic");
#ifdef TEMBRISK_HAVE_AVIF
    rows("avif");
#endif
#ifdef TEMBRISK_HAVE_JXL
    rows("jxl");
    rows("lossy jxl");
#endif
}

QString TestHdrPicture::write(const QByteArray &format, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("picture%1.%2").arg(++written).arg(QString::fromLatin1(format.split(' ').last())));
    QFile file(path);
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

void TestHdrPicture::midTonesKept_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QList<Sample>>("patches");
    QTest::addColumn<QList<QColor>>("expected"); // each within 4 codes
    QList<Sample> greys;
    QList<QColor> sdr;
    // Up to half of reference white, light is shown as it is: 18 % grey at
    // 36.5 cd/m² as a picture of standard range shows 18 % grey.
    for (const double nits : {0.0, 1.0, 5.0, 18.0, 36.5, 60.0, 100.0}) {
        greys.append(grey(pq(nits)));
        const int code = srgb(nits / referenceWhite);
        sdr.append(QColor(code, code, code));
    }
    // sRGB's red at 50 cd/m², in BT.2020's primaries: red again, not pink.
    const double red = 50;
    const QList<Sample> bt2020Red = {{pq(0.6274 * red), pq(0.0691 * red), pq(0.0164 * red)}};
    addFormats([&](const QByteArray &format) {
        QTest::addRow("%s, PQ greys", format.constData()) << format << greys << sdr;
        QTest::addRow("%s, BT.2020 red", format.constData())
            << format << bt2020Red << QList<QColor>{QColor(srgb(red / referenceWhite), 0, 0)};
    });
}

void TestHdrPicture::midTonesKept()
{
    QFETCH(QByteArray, format);
    QFETCH(QList<Sample>, patches);
    QFETCH(QList<QColor>, expected);
    const QString path = write(format, hdrFile(format, patches, heif_transfer_characteristic_ITU_R_BT_2100_0_PQ, 1000));
    QVERIFY(!path.isEmpty());
    const QList<QColor> drawn = drawnPatches(path, patches.size());
    QCOMPARE(drawn.size(), expected.size());
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        const QColor &d = drawn.at(i), &e = expected.at(i);
        QVERIFY2(qAbs(d.red() - e.red()) <= 4 && qAbs(d.green() - e.green()) <= 4 && qAbs(d.blue() - e.blue()) <= 4,
                 qPrintable(QStringLiteral("patch %1: %2, expected %3").arg(i).arg(d.name(), e.name())));
    }
}

void TestHdrPicture::highlightsGraded_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("peakNits"); // 0: not said
    QTest::addColumn<QList<double>>("nits");
    addFormats([](const QByteArray &format) {
        QTest::addRow("%s, peak from the metadata", format.constData())
            << format << 4000 << QList<double>{100, 203, 400, 1000, 2000, 4000};
        QTest::addRow("%s, peak from the picture itself", format.constData())
            << format << 0 << QList<double>{100, 203, 1000, 4000, 10000};
    });
}

// Brighter light is drawn brighter all the way to the peak, which is white:
// no highlight is clipped.
void TestHdrPicture::highlightsGraded()
{
    QFETCH(QByteArray, format);
    QFETCH(int, peakNits);
    QFETCH(QList<double>, nits);
    QList<Sample> patches;
    for (const double n : nits)
        patches.append(grey(pq(n)));
    const QString path = write(format, hdrFile(format, patches, heif_transfer_characteristic_ITU_R_BT_2100_0_PQ, peakNits));
    QVERIFY(!path.isEmpty());
    const QList<QColor> drawn = drawnPatches(path, patches.size());
    QCOMPARE(drawn.size(), patches.size());
    for (qsizetype i = 1; i < drawn.size(); ++i)
        QVERIFY2(drawn.at(i).red() > drawn.at(i - 1).red(),
                 qPrintable(QStringLiteral("%1 cd/m²: %2 after %3")
                                .arg(nits.at(i))
                                .arg(drawn.at(i).red())
                                .arg(drawn.at(i - 1).red())));
    QVERIFY2(drawn.last().red() >= 250, qPrintable(QString::number(drawn.last().red())));
}

void TestHdrPicture::hlgWhereReferenceWhiteIs_data()
{
    QTest::addColumn<QByteArray>("format");
    addFormats([](const QByteArray &format) { QTest::newRow(format.constData()) << format; });
}

// HLG's reference white (75 % of its signal, on a 1,000 cd/m² display) is
// drawn where PQ's is; its 18 % grey as a picture of standard range draws it;
// and its ramp rises to white without clipping.
void TestHdrPicture::hlgWhereReferenceWhiteIs()
{
    QFETCH(QByteArray, format);
    const QList<double> signals = {0, 0.1, 0.25, 0.437, 0.5, 0.75, 0.9, 1.0};
    QList<Sample> patches;
    for (const double s : signals)
        patches.append(grey(s));
    const QString hlg = write(format, hdrFile(format, patches, heif_transfer_characteristic_ITU_R_BT_2100_0_HLG));
    // PQ's reference white beside a highlight at HLG's peak, so that the
    // peak is the same whether it comes from metadata or from the picture.
    const QString pqWhite = write(format, hdrFile(format, {grey(pq(referenceWhite)), grey(pq(1000))},
                                                  heif_transfer_characteristic_ITU_R_BT_2100_0_PQ, 1000));
    QVERIFY(!hlg.isEmpty() && !pqWhite.isEmpty());
    const QList<QColor> drawn = drawnPatches(hlg, patches.size());
    QCOMPARE(drawn.size(), patches.size());
    for (qsizetype i = 1; i < drawn.size(); ++i)
        QVERIFY2(drawn.at(i).red() > drawn.at(i - 1).red(), qPrintable(QString::number(signals.at(i))));
    QVERIFY(drawn.last().red() >= 250);
    const QList<QColor> white = drawnPatches(pqWhite, 2);
    QCOMPARE(white.size(), 2);
    QVERIFY2(qAbs(drawn.at(5).red() - white.first().red()) <= 4,
             qPrintable(QStringLiteral("%1 vs %2").arg(drawn.at(5).red()).arg(white.first().red())));
    QVERIFY2(qAbs(drawn.at(3).red() - srgb(0.18)) <= srgb(0.18) / 10, qPrintable(QString::number(drawn.at(3).red())));
}

void TestHdrPicture::absurdPeakBounded_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<int>("peakNits");
    addFormats([](const QByteArray &format) {
        QTest::addRow("%s, 1 cd/m²", format.constData()) << format << 1;
        QTest::addRow("%s, 60,000 cd/m²", format.constData()) << format << 60000;
    });
}

// A peak the file gives as 1 cd/m² (or 60,000) is bounded: a mid-grey is
// still drawn as one, and reference white is not turned black.
void TestHdrPicture::absurdPeakBounded()
{
    QFETCH(QByteArray, format);
    QFETCH(int, peakNits);
    const QString path = write(format, hdrFile(format, {grey(pq(36.5)), grey(pq(referenceWhite))},
                                               heif_transfer_characteristic_ITU_R_BT_2100_0_PQ, peakNits));
    QVERIFY(!path.isEmpty());
    const QList<QColor> drawn = drawnPatches(path, 2);
    QCOMPARE(drawn.size(), 2);
    QVERIFY2(qAbs(drawn.at(0).red() - srgb(0.18)) <= 4, qPrintable(QString::number(drawn.at(0).red())));
    QVERIFY2(drawn.at(1).red() > 200, qPrintable(QString::number(drawn.at(1).red())));
}

// A picture of standard range whose coded picture (64 x 64) is larger than
// the picture (56 x 8) by more than a pixel decodes, to its own size.
void TestHdrPicture::paddedCodedPictureDecodes()
{
    QList<Sample> patches(7, grey(0.5));
    const QString path = write("heic", hdrHeic(patches, heif_transfer_characteristic_IEC_61966_2_1));
    QVERIFY(!path.isEmpty());
    ImageDecoder decoder(path);
    QCOMPARE(decoder.read().size(), QSize(7 * patch, patch));
}

QTEST_GUILESS_MAIN(TestHdrPicture)
#include "tst_hdrpicture.moc"
