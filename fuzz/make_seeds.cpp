// Writes the generated seed corpora of the fuzz targets (one folder per
// family under the folder given) from the devkit's chip fixtures and small
// hand-made inputs. Run once and commit the result; inputs that reproduce a
// past finding are kept in the corpus folders by name (finding-*).
//
//   ardenlume_fuzz_seeds fuzz/corpus

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "devkit/chip_fixture.hpp"
#include "devkit/der_writer.hpp"
#include "devkit/sandbox/sandbox_server.hpp"
#include "devkit/synthetic_document.hpp"
#include "platform/opencv_image.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace ardenlume::devkit;

// Set by main before the seed functions run; write() builds each path from it.
std::filesystem::path root;

// Creates the family's folder when needed and replaces a file of the same name, so a second run
// refreshes the seeds and leaves other files in the folder alone.
void write(const std::string& family, const std::string& name, const Bytes& bytes) {
  const auto folder = root / family;
  std::filesystem::create_directories(folder);
  std::ofstream(folder / name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes text(const std::string& value) { return Bytes(value.begin(), value.end()); }

// The targets take their selector off the front of the input, so it has to be the first byte of
// the seed.
Bytes prefixed(std::uint8_t selector, const Bytes& rest) {
  Bytes out{selector};
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

// Encodes a small colour gradient in the format named by the extension, dot included. With 64
// columns and 48 rows the largest values are 63 * 4 = 252 and 47 * 5 = 235, so no channel
// overflows a byte.
Bytes encoded(const std::string& extension) {
  cv::Mat picture(48, 64, CV_8UC3);
  for (int y = 0; y < picture.rows; ++y) {
    for (int x = 0; x < picture.cols; ++x) picture.at<cv::Vec3b>(y, x) = cv::Vec3b(x * 4, y * 5, 128);
  }
  std::vector<std::uint8_t> out;
  cv::imencode(extension, picture, out);
  return out;
}

// The first frame header inside `bytes` made to declare 65500 x 65500.
Bytes declaringHugeFrame(Bytes bytes) {
  // The bound i + 8 keeps the last byte patched below inside the buffer. Bytes without a baseline
  // (FF C0) or progressive (FF C2) marker come back unchanged.
  for (std::size_t i = 0; i + 8 < bytes.size(); ++i) {
    if (bytes[i] == 0xFF && (bytes[i + 1] == 0xC0 || bytes[i + 1] == 0xC2)) {
      // After the two marker bytes come a two-byte length and one precision byte, so the height
      // lies at i + 5 and the width at i + 7. 0xFFDC is 65500. The file keeps its size, so lengths
      // of any enclosing structure still hold.
      bytes[i + 5] = 0xFF, bytes[i + 6] = 0xDC, bytes[i + 7] = 0xFF, bytes[i + 8] = 0xDC;
      break;
    }
  }
  return bytes;
}

// Fills three families from generated chips: single files for chip_files, signed objects for sod,
// and challenge with answer for active_authentication.
void chipSeeds() {
  const auto fixture = buildChipFixture();
  // With the high bit of the selector clear, the target puts the tag back itself, so the one-byte
  // tag is cut off here; leaving it in would double it. Numbers below 19 survive the target's
  // modulo: 14 selects file 14.
  for (const auto& [number, file] : fixture.dataGroups) {
    // Selector: the file's number; the rest: the file after its tag.
    write("chip_files", "dg" + std::to_string(number),
          prefixed(static_cast<std::uint8_t>(number), Bytes(file.begin() + 1, file.end())));
  }
  // The tag is again left to the target. The length 0x0C counts the twelve bytes after it: seven
  // for the version element holding 0107 and five for the list of the tags 0x61, 0x75 and 0x6F.
  write("chip_files", "com", prefixed(0, {0x0C, 0x5F, 0x01, 0x04, '0', '1', '0', '7', 0x5C, 0x03, 0x61, 0x75, 0x6F}));
  // The high bit tells the target to add no tag, so the file goes in whole.
  write("chip_files", "sod-raw", prefixed(0x80 | 17, fixture.sod));
  const Bytes hugeFace = declaringHugeFrame(fixture.dataGroups.at(2));
  write("chip_files", "finding-dg2-declared-65500-square", prefixed(2, Bytes(hugeFace.begin() + 1, hugeFace.end())));
  Bytes dg1OneBitOff = fixture.dataGroups.at(1);
  // Flips the lowest bit of the tag, 0x61 to 0x60. The seed needs the high selector bit, because
  // otherwise the target would supply a correct tag of its own.
  dg1OneBitOff[0] ^= 0x01;
  write("chip_files", "finding-dg1-tag-one-bit-off", prefixed(0x80 | 1, dg1OneBitOff));

  const ChipFixtureVariant variants[] = {ChipFixtureVariant::good,
                                         ChipFixtureVariant::foreignSigner,
                                         ChipFixtureVariant::noCertificateInSOD,
                                         ChipFixtureVariant::extraCertificatesInSOD,
                                         ChipFixtureVariant::signerCertificateNotInSOD,
                                         ChipFixtureVariant::unknownDeclaredDigest,
                                         ChipFixtureVariant::signedContentAltered};
  // The number in the file name is the position in the array above, so a new variant belongs at
  // the end; put in the middle, it would rename the seeds after it.
  int index = 0;
  for (auto variant : variants)
    write("sod", "variant-" + std::to_string(index++), buildChipFixture({.variant = variant}).sod);

  const Bytes challenge = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF};
  const auto rsa = buildChipFixture({.activeAuthenticationKey = ActiveAuthenticationKeyType::rsa});
  const auto ec = buildChipFixture({.activeAuthenticationKey = ActiveAuthenticationKeyType::ecBrainpoolP256r1});
  // Lays out selector, challenge and signature as the target reads them. The low four bits of the
  // selector must equal the challenge's length: 0x08 is eight bytes with the RSA chip, 0x88 eight
  // bytes with the elliptic-curve chip.
  auto answer = [&](std::uint8_t selector, const Bytes& signature) {
    Bytes out{selector};
    out.insert(out.end(), challenge.begin(), challenge.end());
    out.insert(out.end(), signature.begin(), signature.end());
    return out;
  };
  write("active_authentication", "rsa-sha1", answer(0x08, rsa.activeAuthenticationSignature(challenge)));
  write("active_authentication", "rsa-sha256", answer(0x08, rsa.activeAuthenticationSignature(challenge, 0x34)));
  write("active_authentication", "ec", answer(0x88, ec.activeAuthenticationSignature(challenge)));
}

void dg13Seeds() {
  // The 0x5C list names the three elements that follow, in the same order; an element added to one
  // belongs in the other as well.
  write("dg13", "lebanon",
        tlv({0x6D}, concatBytes({tlv({0x5C}, {0x9F, 0x0E, 0x9F, 0x0F, 0x9F, 0x1D}),
                                 tlv({0x9F, 0x0E}, textBytes("\u0633\u0627\u0645\u064A")),
                                 tlv({0x9F, 0x0F}, textBytes("\u062D\u062F\u0627\u062F")),
                                 tlv({0x9F, 0x1D}, textBytes("\u0646\u0628\u064A\u0644"))})));
  // Qatar: version bytes, then records of a 70-byte name area, two zero
  // bytes, a length and a UTF-16LE value.
  Bytes qatar = {0x04, 0x01};
  // Each area is filled with zeros to 66 bytes and closed with four more, which makes 70. With two
  // zero bytes, the length 4 and four value bytes (two UTF-16 characters) a record takes 77 bytes,
  // so the whole seed has 2 + 2 * 77 = 156. That is above 127, so the target wraps it with a
  // two-byte length.
  for (const std::string name : {"FU_NAME_AR", "address_ar"}) {
    Bytes area = textBytes(name);
    area.insert(area.end(), {0x20, 0x00});
    area.resize(66, 0x00);
    area.insert(area.end(), {0x20, 0x00, 'N', 0x00});
    qatar.insert(qatar.end(), area.begin(), area.end());
    qatar.insert(qatar.end(), {0x00, 0x00, 0x04, 0x45, 0x06, 0x2D, 0x06});
  }
  write("dg13", "qatar", qatar);
}

void replySeeds() {
  // Most bodies are well-formed replies. 1e999 is legal JSON but far above the largest double,
  // about 1.8e308, and the last body lacks its closing brace.
  const std::pair<const char*, const char*> bodies[] = {
      {"getkey", R"({"Status":"true","Key":"flow-key","Message":"ok"})"},
      {"mrz",
       R"({"Status":"true","Message":"Done Parsing MRZ","DocumentNumber":"L898902C3","DateOfBirth":"740812","DateOfExpiry":"300101","Nationality":"UTO","Surname":"ERIKSSON","GivenNames":"ANNA MARIA","Sex":"F","ForgeryScore":"0.1","CounterForgeryScore":"0.2","RecaptureScore":"0.3"})"},
      {"classify", R"({"Status":"TRUE","Country":"QAT","Score":"0.97","DocumentType":"ID"})"},
      {"qid",
       R"({"Status":"true","QID":"28463400001","Name":"A B","BirthDate":"1984-01-01","ExpiryDate":"2030-01-01","Nationality":"QAT","FaceImage":"/9j/"})"},
      {"match",
       R"({"Status":"true","Result":0.91,"Liveness":"true","EnrollStatus":"true","EnrollmentImage":"","ICAOCompliance":{"Blur":true}})"},
      {"decode-image", R"({"Status":"true","Image":"iVBORw0KGgo="})"},
      {"dschecker", R"({"Status":"false","Message":"untrusted"})"},
      {"finding-number-beyond-double", R"({"Status":"true","Result":1e999})"},
      {"finding-getkey-malformed", R"({"Status":"true","Key":"s3cr3t")"},
  };
  for (const auto& [name, body] : bodies) write("replies", name, prefixed(0, text(body)));
  write("replies", "json-type", prefixed(2, text(R"({"Status":"true"})")));
}

void smallSeeds() {
  int text64 = 0;
  // QR== decodes to the same byte as QQ==, but its unused padding bits are not zero; encoding
  // again gives QQ==, which is why the target compares lengths and not text. The last two values
  // are not valid base64.
  for (const std::string value : {"", "QQ==", "QUI=", "QUJD", "aGVsbG8gd29ybGQ=", "QR==", "====", "A"}) {
    write("base64", "text-" + std::to_string(text64++), text(value));
  }
  // Selectors 0 to 5 are positions in the target's pattern table, so reordering that table changes
  // what these seeds test: 5 is dd-MM-yyyy, here with a leap day. With 0x80 the text before the
  // line break is the pattern and the text after it the date.
  const std::pair<std::uint8_t, const char*> dates[] = {
      {0, "2024-05-31"},           {1, "691231"},     {2, "31/12/2024"}, {3, "2024-05-31 14:07:09"},
      {0, "9999-12-31"},           {0, "1600-01-01"}, {5, "29-02-2024"}, {0x80, "SSSSSSSSSSSSSSSSSSSSSSSSSS\n1"},
      {0x80, "yyyy'x'MM\n2024x05"}};
  int index = 0;
  for (const auto& [selector, value] : dates)
    write("dates", "date-" + std::to_string(index++), prefixed(selector, text(value)));

  const std::string td3 = "P<UTOERIKSSON<<ANNA<MARIA<<<<<<<<<<<<<<<<<<<\nL898902C36UTO7408122F1204159ZE184226B<<<<<10";
  const std::string td1 =
      "I<UTOD231458907<<<<<<<<<<<<<<<\n7408122F1204159UTO<<<<<<<<<<<6\nERIKSSON<<ANNA<MARIA<<<<<<<<<<";
  write("mrz", "td3", concatBytes({Bytes(8, 0x01), text(td3)}));
  write("mrz", "td1", concatBytes({Bytes(8, 0x7F), text(td1)}));
  write("mrz", "candidates", concatBytes({Bytes(8, 0x00), text("P<UTO\tP<UT0 \u00A0\nL898902C3")}));

  write("images", "face.jpg", fixtureFaceJpeg());
  write("images", "picture.png", encoded(".png"));
  write("images", "picture.jp2", encoded(".jp2"));
  write("images", "finding-declared-65500-square.jpg", declaringHugeFrame(fixtureFaceJpeg()));
  // 226 bytes that only a DICOM reader would take: preamble, "DICM", an element.
  Bytes dicom(128, 0x00);
  for (char c : std::string("DICM")) dicom.push_back(static_cast<std::uint8_t>(c));
  // Fills up from 132 bytes, the preamble and the four letters, with 94 more. The cast keeps the
  // low eight bits, so i = 7 gives 259 - 256 = 3.
  for (int i = 0; dicom.size() < 226; ++i) dicom.push_back(static_cast<std::uint8_t>(i * 37));
  write("images", "finding-dicom-226", dicom);
}

// A camera frame as its target reads one: selector, width and height (two
// bytes each), then the pixels.
Bytes frame(std::uint8_t selector, int width, int height, const Bytes& pixels) {
  // Sides go in high byte first: 640 becomes 0x02 0x80. The target takes each side modulo 641, so
  // 640 is the largest that arrives unchanged. Pixels may be fewer than the frame needs, because
  // the target repeats them.
  Bytes out{selector, static_cast<std::uint8_t>(width >> 8), static_cast<std::uint8_t>(width),
            static_cast<std::uint8_t>(height >> 8), static_cast<std::uint8_t>(height)};
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

// Mat iterators step over padding between rows, so the result is exactly width times height bytes
// in row order, as a one-channel frame needs.
Bytes greyPixels(const cv::Mat& picture) {
  cv::Mat grey;
  cv::cvtColor(picture, grey, cv::COLOR_BGR2GRAY);
  return Bytes(grey.begin<std::uint8_t>(), grey.end<std::uint8_t>());
}

void cameraFrameSeeds() {
  // A passport page filling the frame, and the band of its zone as the
  // screen cuts it out, both grey.
  const cv::Mat page = ardenlume::platform::matView(*renderPassportPage({}, 3.2)).clone();
  // Selector 0x20 means grey with orientation value 0, and its bit 5 makes the target run
  // detectFaces as well as containsFace.
  write("camera_frames", "page", frame(0x20, page.cols, page.rows, greyPixels(page)));
  // The rendered picture is a temporary that ends with this statement; clone() gives the matrix
  // pixels of its own.
  const cv::Mat sharp = ardenlume::platform::matView(*renderPassportPage({}, 4.8)).clone();
  // Cuts out the lowest fifth of the page. Both divisions round down, so the rectangle cannot pass
  // the last row: 799 rows give a start of 639 and a height of 159, ending at 798.
  const cv::Mat band = sharp(cv::Rect(0, sharp.rows * 4 / 5, sharp.cols, sharp.rows / 5)).clone();
  write("camera_frames", "zone-band", frame(0x00, band.cols, band.rows, greyPixels(band)));
  write("camera_frames", "empty", frame(0x01, 0, 0, {}));
  // Selector 0x01 means three channels, so these three bytes are one whole BGR pixel.
  write("camera_frames", "one-pixel", frame(0x01, 1, 1, {0x80, 0x40, 0x20}));
  // Selector 0x02 means four channels: the two bytes are repeated over 640 * 4 = 2560 bytes.
  write("camera_frames", "one-row", frame(0x02, 640, 1, {0x00, 0xFF}));
  // 0x0C leaves the channel bits at zero, which is grey, and sets orientation value 3; 0x10 in the
  // next seed sets 4.
  write("camera_frames", "one-column", frame(0x0C, 1, 640, {0x10, 0xF0, 0x80}));
  write("camera_frames", "thin-stripes", frame(0x10, 600, 3, {0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF}));
}

void chipAnswerSeeds() {
  // Every answer the chip's own: whole reads of each chip, without and with
  // PACE, with the quirks of real chips, and one answer forged.
  const Bytes honest(160, 0x00);
  // Every zero is a mode byte that asks for the chip's own answer, so 160 of them serve 160
  // commands before the target reports the card as removed. Selector 0x00 picks the basic chip and
  // skips PACE.
  write("chip_answers", "bac-read", prefixed(0x00, honest));
  write("chip_answers", "bac-read-openssl", prefixed(0x08, honest));
  // 0x03 picks the chip with PACE and chip authentication and lets the reader use PACE. 0x01, in
  // the next seed, keeps that chip but skips PACE.
  write("chip_answers", "pace-and-chip-authentication", prefixed(0x03, honest));
  write("chip_answers", "bac-and-chip-authentication", prefixed(0x01, honest));
  // 0xF1 sets all four quirk bits on the chip with chip authentication, with PACE skipped.
  write("chip_answers", "quirks", prefixed(0xF1, honest));
  // Five honest answers come first. Each forged record is a mode, a length and that many bytes, of
  // which the first two are the status word: 01 04 90 00 60 03 is mode 1 with status 90 00 and
  // data 60 03. The length must match the bytes after it, or the following records are read out of
  // step. After the third record the input is used up.
  Bytes forged(5, 0x00);
  forged.insert(forged.end(), {0x01, 0x04, 0x90, 0x00, 0x60, 0x03});
  forged.insert(forged.end(), {0x03, 0x06, 0x90, 0x00, 0x60, 0x01, 0x5C, 0x80});
  forged.insert(forged.end(), {0x04, 0x06, 0x90, 0x00, 0x99, 0x02, 0x90, 0x00});
  write("chip_answers", "forged-com", prefixed(0x00, forged));
}

void sandboxSeeds() {
  write("sandbox_requests", "get-version", prefixed(0x00, text("GET /drsVersion HTTP/1.1\r\nConnection: close\r\n\r\n")));
  write("sandbox_requests", "post-unsigned",
        prefixed(0x00, text("POST /GetKey HTTP/1.1\r\nHMAC: 00\r\nContent-Length: 35\r\nExpect: 100-continue\r\n\r\n"
                            "{\"var1\":\"a\",\"var2\":\"b\",\"var3\":\"c\"}")));
  write("sandbox_requests", "finding-content-length-not-a-number",
        prefixed(0x00, text("POST /GetKey HTTP/1.1\r\nContent-Length: x\r\n\r\n")));
  // Values are separated by one zero byte with none after the last, so a value must not contain a
  // zero itself; base64 and PEM text do not. An empty first value, as in enroll-video, leaves just
  // its separator.
  auto fields = [](std::uint8_t path, const std::vector<std::string>& values) {
    Bytes out{0x01, path};
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (i > 0) out.push_back(0x00);
      out.insert(out.end(), values[i].begin(), values[i].end());
    }
    return out;
  };
  const std::string face = ardenlume::platform::base64Encode(fixtureFaceJpeg());
  write("sandbox_requests", "get-key", fields(0, {"a", "b", "c"}));
  write("sandbox_requests", "passport", fields(5, {face, "0", "client"}));
  write("sandbox_requests", "decode-image", fields(6, {face, "0", "client"}));
  write("sandbox_requests", "ds-checker", fields(7, {buildChipFixture().documentSignerPem, "0", "client"}));
  write("sandbox_requests", "match", fields(8, {face, face, "client", "0", "1700000000"}));
  write("sandbox_requests", "enroll-video", fields(11, {"", face, "client", "1", "true", "user", "0", "1700000000"}));
}

void gifSeeds() {
  // The animations are read from the source tree named at build time, so the result does not
  // depend on the folder the program is started in.
  for (const std::string name : {"front_light", "done_dark"}) {
    std::ifstream in(std::filesystem::path(ARDENLUME_SOURCE_DIR) / "resources" / (name + ".gif"), std::ios::binary);
    write("gif", name, Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ardenlume_fuzz_seeds <corpus folder>\n");
    return 2;
  }
  // Has to come before the seed functions, since write() resolves every path against root.
  root = argv[1];
  chipSeeds();
  dg13Seeds();
  replySeeds();
  smallSeeds();
  cameraFrameSeeds();
  chipAnswerSeeds();
  sandboxSeeds();
  gifSeeds();
  return 0;
}
