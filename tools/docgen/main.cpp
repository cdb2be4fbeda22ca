// ardenlume-docgen: writes synthetic identity documents and camera frames.
//
//   ardenlume-docgen passport|id-front|id-back OUT.png [options]
//     --frame            place the document in a camera frame
//     --frame-size WxH   frame size (1920x1080)
//     --width PX         document width in the frame
//     --rotate DEG       clockwise turn in the picture plane
//     --tilt DEG         tilt about the horizontal axis
//     --seed N           background and noise seed
//     --surname S --given-names S --number S   printed identity
//     --ppm N            pixels per millimetre of the document (10)

#include <cstdio>
#include <cstdlib>
#include <string>

#include "devkit/synthetic_document.hpp"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: ardenlume-docgen passport|id-front|id-back OUT.png [--frame] [--frame-size WxH] "
               "[--width PX] [--rotate DEG] [--tilt DEG] [--seed N] [--surname S] [--given-names S] "
               "[--number S] [--ppm N]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ardenlume::devkit;
  if (argc < 3) return usage();
  const std::string kind = argv[1];
  const std::string out = argv[2];
  DocumentHolder holder;
  FramePlacement placement;
  bool frame = false;
  double ppm = 10;
  for (int i = 3; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--frame") {
      frame = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (option == "--frame-size") {
      if (std::sscanf(value.c_str(), "%dx%d", &placement.frameWidth, &placement.frameHeight) != 2) return usage();
    } else if (option == "--width") {
      placement.documentWidth = std::atof(value.c_str());
    } else if (option == "--rotate") {
      placement.rotationDegrees = std::atof(value.c_str());
    } else if (option == "--tilt") {
      placement.tiltDegrees = std::atof(value.c_str());
    } else if (option == "--seed") {
      placement.seed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
    } else if (option == "--surname") {
      holder.surname = value;
    } else if (option == "--given-names") {
      holder.givenNames = value;
    } else if (option == "--number") {
      holder.documentNumber = value;
    } else if (option == "--ppm") {
      ppm = std::atof(value.c_str());
    } else {
      return usage();
    }
  }
  if (kind != "passport") holder.documentCode = "ID";
  ardenlume::platform::ImagePtr image;
  if (kind == "passport") {
    image = renderPassportPage(holder, ppm);
  } else if (kind == "id-front") {
    image = renderIdCardFront(holder, ppm);
  } else if (kind == "id-back") {
    image = renderIdCardBack(holder, ppm);
  } else {
    return usage();
  }
  if (frame) {
    const auto placed = placeInFrame(image, placement);
    image = placed.image;
    const auto& q = placed.outline;
    std::printf("outline %.2f,%.2f %.2f,%.2f %.2f,%.2f %.2f,%.2f\n", q.topLeft.x, q.topLeft.y, q.topRight.x,
                q.topRight.y, q.bottomRight.x, q.bottomRight.y, q.bottomLeft.x, q.bottomLeft.y);
  }
  if (!writeImage(image, out)) {
    std::fprintf(stderr, "ardenlume-docgen: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
