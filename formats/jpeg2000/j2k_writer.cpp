// JPEG 2000 output. The rate is the share of the uncompressed size the codestream may
// take, which OpenJPEG expresses as a compression ratio (its inverse); a rate of 1 or
// more asks for no truncation, so the reversible transform is kept lossless.
#include "formats/jpeg2000/j2k_writer.h"

#include "core/c_object.h"
#include "core/errors.h"
#include "core/stream.h"
#include "formats/picture_loader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <sstream>
#include <locale>

#include <openjpeg.h>

namespace kv {

namespace {

// Encodes a raster as a JP2 file or a bare codestream at the stream's current position. Pixels are
// first copied into an OpenJPEG image of one grey or three RGB components scaled to BitsPerSample,
// with an abort check on each row. Only after that are the encoder and output stream created, so
// an abort writes nothing. StreamJob ties OpenJPEG's write, skip and seek callbacks to the Stream
// relative to where writing began, and keeps any exception a write throws for rethrowing once the
// library returns.
constexpr double kLargestRatio = 1000.0; // a rate of 0 still leaves the headers and a little data

// OpenJPEG seeks relative to the start of its own output, so origin, the entry position, is added
// to each target.
struct StreamJob {
    Stream* stream = nullptr;
    std::uint64_t origin = 0;
    std::exception_ptr error;
};

// Exceptions must not cross the C library. A failing write is stored and reported as
// (OPJ_SIZE_T)-1, which ends the encode.
OPJ_SIZE_T WriteFn(void* buffer, OPJ_SIZE_T n, void* user) {
    auto* job = static_cast<StreamJob*>(user);
    try {
        job->stream->write(buffer, n);
        return n;
    } catch (...) {
        job->error = std::current_exception();
        return OPJ_SIZE_T(-1);
    }
}
// Refuses to skip back before origin: at origin + 10, a skip of -20 returns -1.
OPJ_OFF_T SkipFn(OPJ_OFF_T n, void* user) {
    auto* job = static_cast<StreamJob*>(user);
    const std::uint64_t at = job->stream->position();
    if (n < 0 && std::uint64_t(-n) > at - job->origin) return -1;
    job->stream->seek(at + std::uint64_t(n));
    return n;
}
OPJ_BOOL SeekFn(OPJ_OFF_T n, void* user) {
    auto* job = static_cast<StreamJob*>(user);
    if (n < 0) return OPJ_FALSE;
    job->stream->seek(job->origin + std::uint64_t(n));
    return OPJ_TRUE;
}
void Quiet(const char*, void*) {}

} // namespace

// The classic locale keeps the decimal point, so a rate of 0.5 prints as rate=0.5 under any
// locale.
std::string J2kOptionText(const PictureParams& params) {
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << "rate=" << params.j2kRate << " prg=lrcp";
    return text.str();
}

bool WriteJ2k(Stream& s, const Raster& picture, PictureParams& params, J2kContainer container,
              const WriteProgress& progress) {
    // A 1-bit picture is stored as its palette indices at precision 1. The record is updated to
    // match what gets written.
    const bool oneBit = picture.pixelFormat() == PixelFormat::Indexed1;
    if (oneBit) {
        params.bitsPerSample = 1;
        params.j2kColorSpace = std::uint8_t(J2kColorSpace::GrayScale);
    }
    const int w = picture.width(), h = picture.height();
    // At 12 bits, a channel value of 128 becomes trunc(128/255*4095) = 2055.
    const int precision = std::clamp(params.bitsPerSample, 1, 16);
    const double maxval = double((1 << precision) - 1);
    const bool grey = J2kColorSpace(params.j2kColorSpace) == J2kColorSpace::GrayScale;
    const int comps = grey ? 1 : 3;

    // Sized for three components; only the first comps entries are filled and used.
    opj_image_cmptparm_t cp[3]{};
    for (int c = 0; c < comps; ++c) {
        cp[c].dx = cp[c].dy = 1;
        cp[c].w = OPJ_UINT32(w), cp[c].h = OPJ_UINT32(h);
        cp[c].prec = OPJ_UINT32(precision);
        cp[c].sgnd = 0;
    }
    CObject<opj_image_t, opj_image_destroy> image(
        opj_image_create(OPJ_UINT32(comps), cp, grey ? OPJ_CLRSPC_GRAY : OPJ_CLRSPC_SRGB));
    if (!image) throw WriteError("JPEG 2000 error: cannot create the image");
    image->x0 = image->y0 = 0;
    image->x1 = OPJ_UINT32(w), image->y1 = OPJ_UINT32(h);

    const Raster rgb = oneBit ? Raster() : As24Bit(picture);
    RowProgress rows(progress, h);
    for (int y = 0; y < h; ++y) {
        if (rows.aborted()) return false;
        for (int x = 0; x < w; ++x) {
            const std::size_t i = std::size_t(y) * w + x;
            if (oneBit) {
                image->comps[0].data[i] = picture.pixelIndex(x, y);
                continue;
            }
            const std::uint8_t* p = rgb.scanLine(y) + 3 * std::size_t(x);
            if (grey) {
                // The integer weights 21, 71 and 8 sum to 100, so white stays 255. p[2], p[1] and
                // p[0] are red, green and blue, as the RGB branch stores them.
                const int g = (21 * p[2] + 71 * p[1] + 8 * p[0]) / 100;
                image->comps[0].data[i] = OPJ_INT32(std::trunc(g / 255.0 * maxval));
            } else {
                image->comps[0].data[i] = OPJ_INT32(std::trunc(p[2] / 255.0 * maxval));
                image->comps[1].data[i] = OPJ_INT32(std::trunc(p[1] / 255.0 * maxval));
                image->comps[2].data[i] = OPJ_INT32(std::trunc(p[0] / 255.0 * maxval));
            }
        }
        // An abort signalled after the last row is not acted on, and encoding goes ahead.
        if (!rows.next() && y + 1 < h) return false;
    }

    opj_cparameters_t cparams;
    opj_set_default_encoder_parameters(&cparams);
    cparams.tcp_numlayers = 1;
    cparams.cp_disto_alloc = 1;
    cparams.tcp_rates[0] =
        params.j2kRate >= 1.0 ? 0.0f : float(std::min(kLargestRatio, 1.0 / std::max(params.j2kRate, 1e-9)));
    cparams.prog_order = OPJ_LRCP;
    // The component transform applies only to three-component RGB.
    cparams.tcp_mct = comps == 3 ? 1 : 0;
    // Small pictures cannot take the default six decomposition levels.
    int levels = 1;
    while (levels < 6 && (std::min(w, h) >> levels) >= 1) ++levels;
    // Example: when min(w, h) is 4, levels reaches 3. A side of 1 gives 1, a side of 16 gives 5,
    // and 32 or more gives 6.
    cparams.numresolution = std::max(1, std::min(levels, 6));

    CObject<opj_codec_t, opj_destroy_codec> codec(
        opj_create_compress(container == J2kContainer::Jp2File ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
    if (!codec) throw WriteError("JPEG 2000 error: cannot create the encoder");
    // Messages are discarded; failures surface only as the fixed WriteError texts.
    opj_set_error_handler(codec.get(), Quiet, nullptr);
    opj_set_warning_handler(codec.get(), Quiet, nullptr);
    opj_set_info_handler(codec.get(), Quiet, nullptr);
    if (!opj_setup_encoder(codec.get(), &cparams, image.get()))
        throw WriteError("JPEG 2000 error: the encoder refused the settings");

    StreamJob job{&s, s.position(), nullptr};
    CObject<opj_stream_t, opj_stream_destroy> stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
    if (!stream) throw WriteError("JPEG 2000 error: cannot create the stream");
    opj_stream_set_user_data(stream.get(), &job, nullptr);
    opj_stream_set_write_function(stream.get(), WriteFn);
    opj_stream_set_skip_function(stream.get(), SkipFn);
    opj_stream_set_seek_function(stream.get(), SeekFn);

    // Short-circuit evaluation stops at the first stage that fails.
    const bool ok = opj_start_compress(codec.get(), image.get(), stream.get()) &&
                    opj_encode(codec.get(), stream.get()) && opj_end_compress(codec.get(), stream.get());
    // Checked before ok, so the caller gets the stream's own exception rather than the generic
    // message.
    if (job.error) std::rethrow_exception(job.error);
    if (!ok) throw WriteError("JPEG 2000 error: encoding failed");
    return true;
}

} // namespace kv
