// Decoding of the image formats the kit meets: JPEG (camera, server, chip
// faces), JPEG 2000 (chip faces and signatures) and PNG (picked files). The
// format is chosen by its signature and each goes through its own library;
// nothing else is tried. Every decoder reads the declared size first and
// refuses more than `kMaxDecodedPixels` before allocating any pixel.

#include "platform/image_decoding.hpp"

#include <openjpeg.h>
#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "ardenlume/platform/image.hpp"

namespace ardenlume::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The length check comes first because std::equal would read past the end of shorter input.
bool startsWith(const Bytes& bytes, std::initializer_list<std::uint8_t> signature) {
  return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

// The sides are checked before the product, which therefore stays within 2^30 and cannot overflow.
// 8000 x 5000 is exactly at the limit and passes; 8000 x 5001 does not.
bool acceptableSize(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxDecodedSide && height <= kMaxDecodedSide &&
         width * height <= kMaxDecodedPixels;
}

std::optional<Image> decodeJpeg(const Bytes& bytes) {
  std::unique_ptr<void, decltype(&tjDestroy)> handle(tjInitDecompress(), tjDestroy);
  if (!handle) return std::nullopt;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  // Only the header is read here. A negative size is raised to 0, which acceptableSize refuses, so
  // the casts below see positive numbers.
  if (tjDecompressHeader3(handle.get(), bytes.data(), bytes.size(), &width, &height, &subsampling, &colorspace) != 0 ||
      !acceptableSize(static_cast<std::uint64_t>(std::max(width, 0)),
                      static_cast<std::uint64_t>(std::max(height, 0)))) {
    return std::nullopt;
  }
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  // Warnings (a truncated scan, say) still leave a usable picture; errors do not.
  if (tjDecompress2(handle.get(), bytes.data(), bytes.size(), pixels.data(), width, 0, height, TJPF_BGR,
                    TJFLAG_ACCURATEDCT) != 0 &&
      tjGetErrorCode(handle.get()) != TJERR_WARNING) {
    return std::nullopt;
  }
  return Image(width, height, 3, std::move(pixels));
}

// The order is fixed by libpng's simplified interface: begin fills in the size, the caller then
// picks a format, and finish writes the pixels.
std::optional<Image> decodePng(const Bytes& bytes) {
  png_image image;
  // libpng needs the structure zeroed and its version set before the first call.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return std::nullopt;
  // Releases libpng's read state on every way out, including the size refusal and an allocation
  // that throws.
  struct Finish {
    png_image* image;
    ~Finish() { png_image_free(image); }
  } finish{&image};
  if (!acceptableSize(image.width, image.height)) return std::nullopt;
  // The format must be set before PNG_IMAGE_SIZE, which derives the bytes per pixel from it; until
  // then the structure holds the file's own format.
  image.format = PNG_FORMAT_BGR;
  std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // With no background given, libpng blends transparent pixels onto what the buffer holds, and the
  // vector starts as zeros, so they come out over black. The row stride of 0 means rows without
  // gaps.
  if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return std::nullopt;
  return Image(static_cast<int>(image.width), static_cast<int>(image.height), 3, std::move(pixels));
}

// OpenJPEG reads through callbacks; this one serves the bytes in memory.
struct MemoryStream {
  // Borrowed, so the bytes must outlive the stream that reads them.
  const Bytes* bytes;
  // Each callback keeps this between 0 and the size, so the subtractions below cannot wrap.
  std::size_t offset = 0;

  static OPJ_SIZE_T read(void* buffer, OPJ_SIZE_T size, void* user) {
    auto* self = static_cast<MemoryStream*>(user);
    const std::size_t left = self->bytes->size() - self->offset;
    // OpenJPEG expects -1, cast to its unsigned type, as the end of data.
    if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
    const std::size_t count = std::min<std::size_t>(size, left);
    std::memcpy(buffer, self->bytes->data() + self->offset, count);
    self->offset += count;
    return count;
  }
  static OPJ_OFF_T skip(OPJ_OFF_T count, void* user) {
    auto* self = static_cast<MemoryStream*>(user);
    const auto left = static_cast<OPJ_OFF_T>(self->bytes->size() - self->offset);
    // The move stops at either end and the distance really covered is returned: at offset 90 of
    // 100, a skip of 20 moves 10, and a skip of -100 moves -90.
    const OPJ_OFF_T moved = std::clamp<OPJ_OFF_T>(count, -static_cast<OPJ_OFF_T>(self->offset), left);
    self->offset = static_cast<std::size_t>(static_cast<OPJ_OFF_T>(self->offset) + moved);
    return moved;
  }
  static OPJ_BOOL seek(OPJ_OFF_T position, void* user) {
    auto* self = static_cast<MemoryStream*>(user);
    // The position just past the last byte is allowed; the next read there reports the end.
    if (position < 0 || static_cast<std::size_t>(position) > self->bytes->size()) return OPJ_FALSE;
    self->offset = static_cast<std::size_t>(position);
    return OPJ_TRUE;
  }
};

// Keeps the library's messages out of the output; failures are noticed through return values.
void quiet(const char*, void*) {}

// One 8-bit sample of component `c` at (x, y), following its subsampling.
std::uint8_t sample(const opj_image_comp_t& c, OPJ_UINT32 x, OPJ_UINT32 y, OPJ_UINT32 x0, OPJ_UINT32 y0) {
  const OPJ_UINT32 dx = std::max<OPJ_UINT32>(c.dx, 1), dy = std::max<OPJ_UINT32>(c.dy, 1);
  // The pixel is placed on the reference grid and divided by the component's step. With a step of
  // 2 and zero origins, x = 4 and x = 5 both read column 2. The cap at the last column and row
  // keeps rounding at the edge inside the plane, and needs w and h above zero.
  const OPJ_UINT32 cx = std::min<OPJ_UINT32>((x0 + x) / dx - c.x0 / dx, c.w - 1);
  const OPJ_UINT32 cy = std::min<OPJ_UINT32>((y0 + y) / dy - c.y0 / dy, c.h - 1);
  long value = c.data[static_cast<std::size_t>(cy) * c.w + cx];
  // Signed samples are moved up by half their range, so 8-bit -128 to 127 becomes 0 to 255.
  if (c.sgnd != 0 && c.prec > 0 && c.prec < 32) value += 1L << (c.prec - 1);
  // Other depths are shifted to 8 bits: 4095 at 12 bits becomes 255, and 15 at 4 bits becomes 240.
  if (c.prec > 8 && c.prec < 32)
    value >>= (c.prec - 8);
  else if (c.prec > 0 && c.prec < 8)
    value <<= (8 - c.prec);
  // Clamping before the cast stops an out-of-range sample from wrapping to the opposite
  // brightness.
  return static_cast<std::uint8_t>(std::clamp(value, 0L, 255L));
}

// `format` must match the container, since a JP2 file and a bare codestream use different codecs.
// The steps run in a fixed order: set up the codec, attach the stream, read the header, check the
// sizes, and only then decode.
std::optional<Image> decodeJpeg2000(const Bytes& bytes, OPJ_CODEC_FORMAT format) {
  std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)> codec(opj_create_decompress(format), opj_destroy_codec);
  if (!codec) return std::nullopt;
  opj_set_info_handler(codec.get(), quiet, nullptr);
  opj_set_warning_handler(codec.get(), quiet, nullptr);
  opj_set_error_handler(codec.get(), quiet, nullptr);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  if (opj_setup_decoder(codec.get(), &parameters) == 0) return std::nullopt;

  // Declared before the stream, so it is destroyed after it and the callbacks' pointer stays
  // valid.
  MemoryStream memory{&bytes};
  // The stream's buffer need not outgrow the bytes it serves (a chip face is a
  // few kilobytes; the library's default buffer is a megabyte).
  const auto chunk = std::clamp<std::size_t>(bytes.size(), 1, OPJ_J2K_STREAM_CHUNK_SIZE);
  std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)> stream(opj_stream_create(chunk, 1), opj_stream_destroy);
  if (!stream) return std::nullopt;
  // No release function is given because the memory is a local object that the library must not
  // free.
  opj_stream_set_user_data(stream.get(), &memory, nullptr);
  opj_stream_set_user_data_length(stream.get(), bytes.size());
  opj_stream_set_read_function(stream.get(), MemoryStream::read);
  opj_stream_set_skip_function(stream.get(), MemoryStream::skip);
  opj_stream_set_seek_function(stream.get(), MemoryStream::seek);

  opj_image_t* raw = nullptr;
  if (opj_read_header(stream.get(), codec.get(), &raw) == 0 || raw == nullptr) {
    // A failed header read may still have created an image, which no smart pointer owns yet.
    opj_image_destroy(raw);
    return std::nullopt;
  }
  std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)> image(raw, opj_image_destroy);
  // Grey, colour and an alpha at most: each component is a full plane of ints.
  if (image->x1 <= image->x0 || image->y1 <= image->y0 || image->numcomps == 0 || image->numcomps > 4) {
    return std::nullopt;
  }
  // The check above made x1 and y1 the larger, so these unsigned differences cannot wrap.
  const OPJ_UINT32 width = image->x1 - image->x0, height = image->y1 - image->y0;
  // Every component is decoded at its own size; none may exceed the limit.
  if (!acceptableSize(width, height)) return std::nullopt;
  for (OPJ_UINT32 i = 0; i < image->numcomps; ++i) {
    const auto& c = image->comps[i];
    // A zero step would divide by zero later, and a step wider than the image is refused as
    // malformed.
    if (c.dx == 0 || c.dy == 0 || c.dx > width || c.dy > height) return std::nullopt;
  }
  // Both the decoding and the closing must succeed; unlike the JPEG path, no failure reported here
  // is tolerated.
  if (opj_decode(codec.get(), stream.get(), image.get()) == 0 || opj_end_decompress(codec.get(), stream.get()) == 0) {
    return std::nullopt;
  }
  // One or two components are read as grey from the first; three or four use the first three as
  // colour. A second or fourth component is ignored.
  const OPJ_UINT32 used = image->numcomps >= 3 ? 3 : 1;
  for (OPJ_UINT32 i = 0; i < used; ++i) {
    const auto& c = image->comps[i];
    // The planes exist only after decoding, so this cannot be checked with the sizes. An empty
    // plane would make `w - 1` wrap in sample().
    if (c.data == nullptr || c.w == 0 || c.h == 0) return std::nullopt;
  }
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 3);
  std::size_t at = 0;
  for (OPJ_UINT32 y = 0; y < height; ++y) {
    for (OPJ_UINT32 x = 0; x < width; ++x) {
      if (used == 1) {
        const auto grey = sample(image->comps[0], x, y, image->x0, image->y0);
        pixels[at++] = grey;
        pixels[at++] = grey;
        pixels[at++] = grey;
      } else {
        // Components are stored in reverse, 2, 1, 0, to give the BGR order of the other decoders.
        pixels[at++] = sample(image->comps[2], x, y, image->x0, image->y0);
        pixels[at++] = sample(image->comps[1], x, y, image->x0, image->y0);
        pixels[at++] = sample(image->comps[0], x, y, image->x0, image->y0);
      }
    }
  }
  return Image(static_cast<int>(width), static_cast<int>(height), 3, std::move(pixels));
}

}  // namespace

// Too few bytes for a signature simply do not match, so empty input is unknown. JPEG 2000 has two
// results because its wrapped and bare forms need different codecs.
ImageFormat imageFormat(const std::vector<std::uint8_t>& bytes) {
  if (startsWith(bytes, {0xFF, 0xD8, 0xFF})) return ImageFormat::jpeg;
  if (startsWith(bytes, {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A})) {
    return ImageFormat::jpeg2000File;
  }
  if (startsWith(bytes, {0xFF, 0x4F, 0xFF, 0x51})) return ImageFormat::jpeg2000Codestream;
  if (startsWith(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return ImageFormat::png;
  return ImageFormat::unknown;
}

std::optional<Image> decodeImage(const std::vector<std::uint8_t>& bytes) {
  try {
    switch (imageFormat(bytes)) {
      case ImageFormat::jpeg:
        return decodeJpeg(bytes);
      case ImageFormat::jpeg2000File:
        return decodeJpeg2000(bytes, OPJ_CODEC_JP2);
      case ImageFormat::jpeg2000Codestream:
        return decodeJpeg2000(bytes, OPJ_CODEC_J2K);
      case ImageFormat::png:
        return decodePng(bytes);
      case ImageFormat::unknown:
        return std::nullopt;
    }
  } catch (const std::bad_alloc&) {
    // Within the limit, yet more than the process can have right now.
  }
  // Reached after a failed allocation, when unwinding has already released the decoder's handles
  // and buffers.
  return std::nullopt;
}

// Stricter than decode(): a valid PNG gives nothing here.
std::optional<Image> Image::fromJpeg(const std::vector<std::uint8_t>& bytes) {
  if (imageFormat(bytes) != ImageFormat::jpeg) return std::nullopt;
  return decodeImage(bytes);
}

std::optional<Image> Image::decode(const std::vector<std::uint8_t>& bytes) { return decodeImage(bytes); }

}  // namespace ardenlume::platform
