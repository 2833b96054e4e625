/*
 * Decodes the first shown frame of a JPEG XL file with libjxl, in two stages that share one
 * decoder. open() runs that decoder through the header, which fixes size, channels and colour
 * handling, and leaves it paused there; read() resumes it from that point to get the pixels.
 * Before that, read() has a second, throwaway decoder count the frame's layers, so an oversized
 * stack is refused before pixel work starts. PQ and HLG pictures branch off to 16-bit samples and
 * tone mapping, and the rest are decoded straight into a QImage. The caller's bytes must stay
 * alive until read() is done, since only a view of them is kept.
 */
#include "image/jxlreader.h"

#include "image/hdrtonemap.h"
#include "image/imagemetadata.h"

#include <jxl/thread_parallel_runner.h>

#include <memory>
#include <optional>

namespace {

// Gray encodings fail this test even with the sRGB curve, so gray pictures go on to the ICC
// profile step in readHeader(). The rendering intent is not compared.
bool isSrgb(const JxlColorEncoding &encoding)
{
    return encoding.color_space == JXL_COLOR_SPACE_RGB && encoding.white_point == JXL_WHITE_POINT_D65
        && encoding.primaries == JXL_PRIMARIES_SRGB
        && encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

// What a colour encoding's primaries and white are, as x, y pairs.
std::array<double, 8> chromaticitiesOf(const JxlColorEncoding &encoding)
{
    // Order is red, green, blue, white. The first switch leaves zeros in the white slots and the
    // second always overwrites them, so P3 with a D65 white ends as 0.680, 0.320, 0.265, 0.690,
    // 0.150, 0.060, 0.3127, 0.3290.
    std::array<double, 8> xy;
    switch (encoding.primaries) {
    case JXL_PRIMARIES_SRGB:
        xy = {0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0, 0};
        break;
    case JXL_PRIMARIES_P3:
        xy = {0.680, 0.320, 0.265, 0.690, 0.150, 0.060, 0, 0};
        break;
    case JXL_PRIMARIES_CUSTOM:
        xy = {encoding.primaries_red_xy[0],   encoding.primaries_red_xy[1],  encoding.primaries_green_xy[0],
              encoding.primaries_green_xy[1], encoding.primaries_blue_xy[0], encoding.primaries_blue_xy[1],
              0,                              0};
        break;
    // Also the fallback for a value not listed, as D65 is for the white point below.
    case JXL_PRIMARIES_2100:
    default:
        xy = {0.708, 0.292, 0.170, 0.797, 0.131, 0.046, 0, 0};
        break;
    }
    switch (encoding.white_point) {
    case JXL_WHITE_POINT_CUSTOM:
        xy[6] = encoding.white_point_xy[0];
        xy[7] = encoding.white_point_xy[1];
        break;
    case JXL_WHITE_POINT_E:
        xy[6] = xy[7] = 1.0 / 3;
        break;
    case JXL_WHITE_POINT_DCI:
        xy[6] = 0.314;
        xy[7] = 0.351;
        break;
    case JXL_WHITE_POINT_D65:
    default:
        xy[6] = 0.3127;
        xy[7] = 0.3290;
        break;
    }
    return xy;
}

// The picture's HDR signal when its original encoding is PQ or HLG colour.
std::optional<HdrSignal> hdrSignalOf(const JxlColorEncoding &original, const JxlBasicInfo &info)
{
    // Gray PQ or HLG is turned away here and takes the ordinary 8-bit path, so readHdr() only has
    // to deal with three or four channels.
    if (original.color_space != JXL_COLOR_SPACE_RGB)
        return std::nullopt;
    HdrSignal signal;
    if (original.transfer_function == JXL_TRANSFER_FUNCTION_PQ)
        signal.transfer = HdrSignal::Transfer::Pq;
    else if (original.transfer_function == JXL_TRANSFER_FUNCTION_HLG)
        signal.transfer = HdrSignal::Transfer::Hlg;
    else
        return std::nullopt;
    signal.primaries = chromaticitiesOf(original);
    // The intensity target is the peak a picture was graded for; PQ's own
    // range (10,000 cd/m², the default) says nothing about the content.
    if (info.intensity_target > 0 && info.intensity_target < 10000)
        signal.peakNits = info.intensity_target;
    return signal;
}

} // namespace

bool JxlReader::recognises(QByteArrayView data)
{
    // Both forms count: the bare codestream and the boxed container. Too few bytes to tell is a
    // no, like a wrong signature.
    const JxlSignature signature =
        JxlSignatureCheck(reinterpret_cast<const uint8_t *>(data.data()), size_t(data.size()));
    return signature == JXL_SIG_CODESTREAM || signature == JXL_SIG_CONTAINER;
}

std::unique_ptr<FormatReader> JxlReader::open(QByteArrayView data)
{
    // The constructor is private, so std::make_unique cannot be used. From here on the destructor
    // frees whatever was created if a later step fails.
    std::unique_ptr<JxlReader> reader(new JxlReader);
    reader->decoder = JxlDecoderCreate(nullptr);
    reader->runner = JxlThreadParallelRunnerCreate(nullptr, JxlThreadParallelRunnerDefaultNumWorkerThreads());
    if (!reader->decoder || !reader->runner
        || JxlDecoderSetParallelRunner(reader->decoder, JxlThreadParallelRunner, reader->runner) != JXL_DEC_SUCCESS
        || !reader->readHeader(data))
        return nullptr;
    reader->input = data;
    return reader;
}

JxlReader::~JxlReader()
{
    // The decoder goes first because it still refers to the runner it was given.
    if (decoder)
        JxlDecoderDestroy(decoder);
    if (runner)
        JxlThreadParallelRunnerDestroy(runner);
}

// Runs the decoder up to the colour description: the size, orientation and
// colour come from the header, before any pixel.
bool JxlReader::readHeader(QByteArrayView data)
{
    if (JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE)
            != JXL_DEC_SUCCESS
        || JxlDecoderSetInput(decoder, reinterpret_cast<const uint8_t *>(data.data()), size_t(data.size()))
            != JXL_DEC_SUCCESS)
        return false;
    // Tells the decoder that no more bytes will come; a truncated file then ends the loop below
    // through its last branch.
    JxlDecoderCloseInput(decoder);
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder);
        if (status == JXL_DEC_BASIC_INFO) {
            JxlBasicInfo info;
            // Besides empty pictures, this rejects sides that would not fit the int of a QSize.
            if (JxlDecoderGetBasicInfo(decoder, &info) != JXL_DEC_SUCCESS || info.xsize == 0
                || info.ysize == 0 || info.xsize > 0x7fffffffu || info.ysize > 0x7fffffffu)
                return false;
            const QSize stored(int(info.xsize), int(info.ysize));
            // Orientations 5..8 turn the picture a quarter.
            upright = info.orientation >= JXL_ORIENT_TRANSPOSE ? stored.transposed() : stored;
            gray = info.num_color_channels == 1;
            // Gray pictures are delivered as a single channel, so their alpha, if there is one, is
            // dropped.
            alpha = info.alpha_bits > 0 && !gray;
            basicInfo = info;
        } else if (status == JXL_DEC_COLOR_ENCODING) {
            JxlColorEncoding original;
            if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_ORIGINAL, &original)
                == JXL_DEC_SUCCESS) {
                // Relies on the basic info event coming before the colour event: basicInfo and
                // gray are already filled in.
                hdr = hdrSignalOf(original, basicInfo);
                // Delivered in the original's own signal (lossy pictures are
                // converted to it), to be toned here.
                if (hdr) {
                    // Returning here leaves the profile empty for HDR.
                    JxlDecoderSetPreferredColorProfile(decoder, &original);
                    return true;
                }
            }
            JxlColorEncoding srgb = {};
            srgb.color_space = gray ? JXL_COLOR_SPACE_GRAY : JXL_COLOR_SPACE_RGB;
            srgb.white_point = JXL_WHITE_POINT_D65;
            srgb.primaries = JXL_PRIMARIES_SRGB;
            srgb.transfer_function = JXL_TRANSFER_FUNCTION_SRGB;
            srgb.rendering_intent = JXL_RENDERING_INTENT_PERCEPTUAL;
            JxlDecoderSetPreferredColorProfile(decoder, &srgb);
            JxlColorEncoding encoding;
            // The request above may not be honoured, so the decoder is asked what the pixels will
            // really be in. Only if that is not sRGB is an ICC profile needed.
            if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding)
                    == JXL_DEC_SUCCESS
                && isSrgb(encoding))
                return true;
            size_t iccSize = 0;
            // A profile that is missing or over the limit does not fail the file; the picture is
            // read with an empty profile.
            if (JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &iccSize)
                    == JXL_DEC_SUCCESS
                && iccSize > 0 && iccSize <= size_t(maxIccProfileBytes)) {
                profile.resize(qsizetype(iccSize));
                if (JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                                   reinterpret_cast<uint8_t *>(profile.data()), iccSize)
                    != JXL_DEC_SUCCESS)
                    profile.clear();
            }
            return true;
        } else {
            return false; // an error, or a file that ends before its header does
        }
    }
}

// Reads the frame headers, and nothing else, of the layers the first shown
// frame is made of.
bool JxlReader::firstFrameBounded(QByteArrayView data) const
{
    // A separate decoder is needed because the main one is paused after the header and must not
    // move. With coalescing off, each layer is reported by itself with its own dimensions instead
    // of as one merged frame.
    const std::unique_ptr<JxlDecoder, void (*)(JxlDecoder *)> layers(JxlDecoderCreate(nullptr), JxlDecoderDestroy);
    if (!layers || JxlDecoderSubscribeEvents(layers.get(), JXL_DEC_BASIC_INFO | JXL_DEC_FRAME) != JXL_DEC_SUCCESS
        || JxlDecoderSetCoalescing(layers.get(), JXL_FALSE) != JXL_DEC_SUCCESS
        || JxlDecoderSetInput(layers.get(), reinterpret_cast<const uint8_t *>(data.data()), size_t(data.size()))
            != JXL_DEC_SUCCESS)
        return false;
    JxlDecoderCloseInput(layers.get());
    // For a 1000 by 800 canvas this is 12,800,000 pixels: sixteen full-size layers pass and a
    // seventeenth is refused. The count limit below stops long stacks of tiny layers that would
    // never reach it.
    const qint64 mostPixels = qint64(maxLayerCanvases) * upright.width() * upright.height();
    bool animated = false;
    int count = 0;
    qint64 pixels = 0;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(layers.get());
        if (status == JXL_DEC_BASIC_INFO) {
            JxlBasicInfo info;
            if (JxlDecoderGetBasicInfo(layers.get(), &info) != JXL_DEC_SUCCESS)
                return false;
            animated = info.have_animation;
        } else if (status == JXL_DEC_FRAME) {
            JxlFrameHeader header;
            if (JxlDecoderGetFrameHeader(layers.get(), &header) != JXL_DEC_SUCCESS)
                return false;
            pixels += qint64(header.layer_info.xsize) * header.layer_info.ysize;
            if (++count > maxLayers || pixels > mostPixels)
                return false;
            // In an animation, a frame of zero duration is only a layer of the next one shown, so
            // counting goes on until a frame has a duration. A still picture ends at its last
            // layer.
            if (header.is_last || (animated && header.duration > 0))
                return true;
        } else {
            return false; // an error, or the file ends within the frame
        }
    }
}

QImage JxlReader::read(const QSize &)
{
    // Must come before the main decoder moves on, as that one would composite every layer. The
    // requested size is ignored and the frame is decoded at full size.
    if (!firstFrameBounded(input))
        return QImage();
    if (hdr)
        return readHdr();
    const JxlPixelFormat format = {gray ? 1u : 4u, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 4};
    QImage image;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder);
        if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            // Colour always uses four channels; without alpha the fourth is padding that RGBX8888
            // ignores.
            image = QImage(upright, gray ? QImage::Format_Grayscale8
                                         : (alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888));
            size_t needed = 0;
            if (image.isNull() || JxlDecoderImageOutBufferSize(decoder, &format, &needed) != JXL_DEC_SUCCESS
                || needed != size_t(image.sizeInBytes())
                || JxlDecoderSetImageOutBuffer(decoder, &format, image.bits(), needed) != JXL_DEC_SUCCESS)
                return QImage();
        } else if (status == JXL_DEC_FULL_IMAGE) {
            break; // the first frame is all we show
        } else {
            // An error or early end of data discards the partly filled image.
            return QImage();
        }
    }
    return image;
}

// The first frame in 16-bit samples of its PQ or HLG signal, toned.
QImage JxlReader::readHdr()
{
    const uint32_t channels = alpha ? 4 : 3;
    const JxlPixelFormat format = {channels, JXL_TYPE_UINT16, JXL_NATIVE_ENDIAN, 0};
    std::vector<quint16> samples;
    for (;;) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder);
        if (status == JXL_DEC_NEED_IMAGE_OUT_BUFFER) {
            size_t needed = 0;
            // Rows are packed without padding, two bytes a sample: 4000 by 3000 with alpha is
            // 96,000,000 bytes, or 48,000,000 entries in the vector.
            const size_t expected = size_t(upright.width()) * size_t(upright.height()) * channels * 2;
            if (JxlDecoderImageOutBufferSize(decoder, &format, &needed) != JXL_DEC_SUCCESS || needed != expected)
                return QImage();
            samples.resize(needed / 2);
            if (JxlDecoderSetImageOutBuffer(decoder, &format, samples.data(), needed) != JXL_DEC_SUCCESS)
                return QImage();
        } else if (status == JXL_DEC_FULL_IMAGE) {
            break; // the first frame is all we show
        } else {
            return QImage();
        }
    }
    // hdr is certain to be set, since read() comes here only then.
    const HdrToneMap tones(*hdr, 16);
    return tones.map(samples.data(), upright.width(), upright.height(),
                     qsizetype(upright.width()) * channels * 2, int(channels));
}
