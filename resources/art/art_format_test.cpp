// Checks the committed icon and bitmaps against the formats the program loads them
// with: sizes, bit depths, row order, transparency and the band's colours.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Reads the whole file from the TESSIVAR_RESOURCES folder; a file that cannot be opened gives an
// empty vector, so the first b.at() in bmp or the icon test throws std::out_of_range instead of
// reading past the end.
Bytes readFile(const std::string& name) {
  std::ifstream in(std::string(TESSIVAR_RESOURCES) + "/" + name, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Little-endian readers; sle32 reinterprets the same four bytes as signed, because a header height
// may be negative.
uint32_t le16(const Bytes& b, size_t at) { return uint32_t(b.at(at)) | uint32_t(b.at(at + 1)) << 8; }
uint32_t le32(const Bytes& b, size_t at) { return le16(b, at) | le16(b, at + 2) << 16; }
int32_t sle32(const Bytes& b, size_t at) { return int32_t(le32(b, at)); }

// Channels in the order the files store them: blue, green, red, then alpha.
struct Pixel {
  int b, g, r, a;
};

// A bottom-up uncompressed image whose BITMAPINFOHEADER starts at `header`;
// pixels are addressed top-down as the program shows them.
struct Dib {
  const Bytes& file;
  size_t bits;  // offset of the first stored (bottom) row
  int width, height, depth;

  // Each stored row is padded to a multiple of 4 bytes: the band's 10 pixels at 24 bits take 30
  // bytes, padded to (30 + 3) / 4 * 4 = 32; the toolbar's 384 × 4 = 1536 needs no padding.
  size_t stride() const { return size_t((width * depth / 8 + 3) / 4 * 4); }
  Pixel at(int x, int y) const {
    // Flips y, because the rows are stored bottom-up: y = 0, the top row, is the last stored row,
    // height - 1.
    const size_t p = bits + stride() * size_t(height - 1 - y) + size_t(x) * size_t(depth / 8);
    // A 24-bit image has no alpha byte, so each of its pixels counts as opaque (255).
    return {file.at(p), file.at(p + 1), file.at(p + 2), depth == 32 ? file.at(p + 3) : 255};
  }
};

// Offsets into BITMAPINFOHEADER: its size (40) at 0, planes at 12, bit count at 14, compression at
// 16, colours used at 32.
void expectInfoHeader(const Bytes& f, size_t at, int width, int height, int depth) {
  EXPECT_EQ(le32(f, at), 40u);
  EXPECT_EQ(sle32(f, at + 4), width);
  EXPECT_EQ(sle32(f, at + 8), height);  // positive: rows stored bottom-up
  EXPECT_EQ(le16(f, at + 12), 1u);
  EXPECT_EQ(le16(f, at + 14), uint32_t(depth));
  EXPECT_EQ(le32(f, at + 16), 0u);  // BI_RGB
  EXPECT_EQ(le32(f, at + 32), 0u);  // no colour table
}

Dib bmp(const Bytes& f, int width, int height, int depth) {
  EXPECT_EQ(f.at(0), 'B');
  EXPECT_EQ(f.at(1), 'M');
  EXPECT_EQ(le32(f, 2), f.size());
  // 54 is the 14-byte file header plus the 40-byte info header, so no colour table lies between
  // the header and the pixels.
  EXPECT_EQ(le32(f, 10), 54u);
  expectInfoHeader(f, 14, width, height, depth);
  const Dib dib{f, 54, width, height, depth};
  // The file holds exactly the padded rows: the toolbar is 54 + 1536 × 64 = 98358 bytes.
  EXPECT_EQ(f.size(), 54 + dib.stride() * size_t(height));
  return dib;
}

bool isRed(const Pixel& p) { return p.a == 255 && p.r > 150 && p.g < 110 && p.b < 110; }
bool isBlue(const Pixel& p) { return p.a == 255 && p.b > 120 && p.b > p.r + 40; }
bool isWhite(const Pixel& p) { return p.a == 255 && p.r > 220 && p.g > 220 && p.b > 220; }

TEST(Toolbar, IsA384By64BottomUp32BitBitmap) {
  const Bytes f = readFile("toolbar.bmp");
  bmp(f, 384, 64, 32);
}

TEST(Toolbar, BackgroundIsTransparentBlackAndEveryImageHasAPicture) {
  const Bytes f = readFile("toolbar.bmp");
  const Dib dib = bmp(f, 384, 64, 32);
  // The strip holds six 64-pixel images side by side; image n starts at x = n × 64.
  for (int image = 0; image < 6; ++image) {
    const int left = image * 64;
    for (const auto& [x, y] : {std::pair{0, 0}, {63, 0}, {0, 63}, {63, 63}}) {
      const Pixel p = dib.at(left + x, y);
      EXPECT_EQ(p.a, 0) << "image " << image;
    }
    int opaque = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) opaque += dib.at(left + x, y).a == 255;
    // More than a quarter of each image, over 1024 of its 4096 pixels, must be fully opaque.
    EXPECT_GT(opaque, 64 * 64 / 4) << "image " << image;
  }
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 384; ++x) {
      const Pixel p = dib.at(x, y);
      if (p.a == 0) {
        // ASSERT ends the test at the first transparent pixel that is not black, rather than
        // reporting every pixel of the strip.
        ASSERT_EQ(p.r | p.g | p.b, 0) << x << "," << y;
      }
    }
}

TEST(Toolbar, ImagesShowTheirColoursTheRightWayUp) {
  const Bytes f = readFile("toolbar.bmp");
  const Dib dib = bmp(f, 384, 64, 32);
  // The blank sheet's corner is folded away at the top right, not the bottom right.
  EXPECT_EQ(dib.at(49, 7).a, 0);
  EXPECT_TRUE(isWhite(dib.at(49, 56)));
  // Image 4 starts at x = 256 and image 5 at x = 320.
  EXPECT_TRUE(isBlue(dib.at(4 * 64 + 12, 32)));  // question mark disc
  EXPECT_TRUE(isWhite(dib.at(4 * 64 + 32, 47)));  // its dot
  EXPECT_TRUE(isRed(dib.at(5 * 64 + 10, 32)));    // the exit square
  EXPECT_TRUE(isWhite(dib.at(5 * 64 + 32, 32)));  // its cross
}

TEST(Band, IsA10By64BottomUp24BitBitmap) {
  const Bytes f = readFile("band.bmp");
  bmp(f, 10, 64, 24);
}

int channel(uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

// `rgb` is written 0xRRGGBB, so red sits at shift 16, green at 8 and blue at 0.
void expectRowColour(const Dib& dib, int y, uint32_t rgb) {
  for (int x = 0; x < 10; ++x) {
    const Pixel p = dib.at(x, y);
    EXPECT_EQ(p.r, channel(rgb, 16)) << "row " << y << " x " << x;
    EXPECT_EQ(p.g, channel(rgb, 8)) << "row " << y << " x " << x;
    EXPECT_EQ(p.b, channel(rgb, 0)) << "row " << y << " x " << x;
  }
}

TEST(Band, RunsFromMaroonToRoseWithADarkerLowerEdge) {
  const Bytes f = readFile("band.bmp");
  const Dib dib = bmp(f, 10, 64, 24);
  // Rows 0 to 61 form the gradient, and rows 62 and 63 form the darker edge.
  expectRowColour(dib, 0, 0x551E1C);
  expectRowColour(dib, 61, 0xC6A8AA);
  expectRowColour(dib, 62, 0xB79899);
  expectRowColour(dib, 63, 0x9A7274);
}

TEST(Band, EachRowIsOneColourAndTheGradientIsEven) {
  const Bytes f = readFile("band.bmp");
  const Dib dib = bmp(f, 10, 64, 24);
  for (int y = 0; y < 64; ++y) {
    const Pixel first = dib.at(0, y);
    for (int x = 1; x < 10; ++x) {
      const Pixel p = dib.at(x, y);
      EXPECT_TRUE(p.r == first.r && p.g == first.g && p.b == first.b) << "row " << y << " x " << x;
    }
  }
  // Each channel must lie within 1 of a straight line over 61 steps: at y = 61, red is 0x55 +
  // (0xC6 - 0x55) = 0xC6.
  for (int y = 0; y <= 61; ++y) {
    const Pixel p = dib.at(0, y);
    EXPECT_NEAR(p.r, 0x55 + (0xC6 - 0x55) * y / 61.0, 1.0) << "row " << y;
    EXPECT_NEAR(p.g, 0x1E + (0xA8 - 0x1E) * y / 61.0, 1.0) << "row " << y;
    EXPECT_NEAR(p.b, 0x1C + (0xAA - 0x1C) * y / 61.0, 1.0) << "row " << y;
  }
}

// The entry at `index` of the icon directory, checked and returned as an image.
Dib iconImage(const Bytes& f, int index, int size) {
  // After the 6-byte directory header come 16-byte entries: width and height at 0 and 1, colour
  // count at 2, planes at 4, bit count at 6, data size at 8 and data offset at 12.
  const size_t entry = 6 + 16 * size_t(index);
  EXPECT_EQ(f.at(entry), size);
  EXPECT_EQ(f.at(entry + 1), size);
  EXPECT_EQ(f.at(entry + 2), 0);  // no palette
  EXPECT_EQ(le16(f, entry + 4), 1u);
  EXPECT_EQ(le16(f, entry + 6), 32u);
  // The AND mask has 1 bit per pixel, with rows padded to 32 bits: 8 bytes for size 48, so that
  // image takes 40 + 9216 + 384 = 9640 bytes.
  const size_t maskStride = size_t((size + 31) / 32 * 4);
  const size_t bytes = 40 + size_t(size) * size * 4 + maskStride * size;
  EXPECT_EQ(le32(f, entry + 8), bytes);
  const size_t at = le32(f, entry + 12);
  EXPECT_LE(at + bytes, f.size());
  // An icon's header gives twice the height, counting the colour image and the mask together.
  expectInfoHeader(f, at, size, size * 2, 32);
  return {f, at + 40, size, size, 32};
}

bool maskBit(const Dib& dib, int x, int y) {
  const size_t maskStride = size_t((dib.width + 31) / 32 * 4);
  // The mask follows the colour pixels, is also stored bottom-up, and gives the leftmost pixel of
  // each byte its top bit.
  const size_t mask = dib.bits + size_t(dib.width) * dib.height * 4;
  return dib.file.at(mask + maskStride * size_t(dib.height - 1 - y) + size_t(x) / 8) & (0x80 >> (x % 8));
}

TEST(Icon, HoldsThreeRedCarImagesWithMatchingMasks) {
  const Bytes f = readFile("tessivar.ico");
  ASSERT_GE(f.size(), 6u + 3 * 16);
  EXPECT_EQ(le16(f, 0), 0u);
  EXPECT_EQ(le16(f, 2), 1u);  // icon, not cursor
  ASSERT_EQ(le16(f, 4), 3u);
  const int sizes[] = {48, 32, 16};
  for (int i = 0; i < 3; ++i) {
    const Dib dib = iconImage(f, i, sizes[i]);
    int opaque = 0, red = 0;
    for (int y = 0; y < dib.height; ++y)
      for (int x = 0; x < dib.width; ++x) {
        const Pixel p = dib.at(x, y);
        // The mask bit must be set exactly where alpha is 0.
        EXPECT_EQ(maskBit(dib, x, y), p.a == 0) << sizes[i] << ": " << x << "," << y;
        if (p.a == 0) {
          EXPECT_EQ(p.r | p.g | p.b, 0) << sizes[i] << ": " << x << "," << y;
        }
        opaque += p.a == 255;
        red += isRed(p);
      }
    EXPECT_EQ(dib.at(0, 0).a, 0) << sizes[i];
    EXPECT_GT(opaque, dib.width * dib.height / 4) << sizes[i];
    // More than a sixth of the opaque pixels must pass isRed.
    EXPECT_GT(red, opaque / 6) << sizes[i];
  }
}

}  // namespace
