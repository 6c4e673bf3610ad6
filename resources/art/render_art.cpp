// Renders Tessivar's pictures: the application icon, the toolbar strip and the
// band background. Every shape is a signed distance function (negative inside)
// sampled on a grid inside each pixel, so edges are anti-aliased by coverage and
// outlines come from growing a shape by a few pixels.
//
// Usage: render_art <output folder>
// Writes tessivar.ico, toolbar.bmp and band.bmp there. The output depends on
// nothing but this file, so renders are byte-identical from run to run.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// ---------------------------------------------------------------- colours

struct Rgba {
  double r, g, b, a;  // straight alpha, 0..1
};

Rgba hex(uint32_t rgb, double alpha = 1.0) {
  return {((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha};
}

Rgba mix(const Rgba& a, const Rgba& b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

using Paint = std::function<Rgba(double, double)>;

Paint solid(Rgba c) {
  return [c](double, double) { return c; };
}

// Colour runs from c0 at (x0, y0) to c1 at (x1, y1), flat beyond the ends.
Paint linear(double x0, double y0, Rgba c0, double x1, double y1, Rgba c1) {
  const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  return [=](double x, double y) { return mix(c0, c1, ((x - x0) * dx + (y - y0) * dy) / len2); };
}

Paint radial(double cx, double cy, double r, Rgba inner, Rgba outer) {
  return [=](double x, double y) { return mix(inner, outer, std::hypot(x - cx, y - cy) / r); };
}

// ---------------------------------------------------------------- shapes

struct Pt {
  double x, y;
};

using Shape = std::function<double(double, double)>;

Shape circle(double cx, double cy, double r) {
  return [=](double x, double y) { return std::hypot(x - cx, y - cy) - r; };
}

Shape roundRect(double x0, double y0, double x1, double y1, double r) {
  const double cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
  const double hx = (x1 - x0) / 2 - r, hy = (y1 - y0) / 2 - r;
  return [=](double x, double y) {
    const double qx = std::fabs(x - cx) - hx, qy = std::fabs(y - cy) - hy;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) - r;
  };
}

double segmentDistance(Pt p, Pt a, Pt b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  const double t = len2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

Shape polygon(std::vector<Pt> pts) {
  return [pts = std::move(pts)](double x, double y) {
    double d = 1e9;
    bool inside = false;
    for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
      const Pt a = pts[j], b = pts[i];
      d = std::min(d, segmentDistance({x, y}, a, b));
      if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y)) inside = !inside;
    }
    return inside ? -d : d;
  };
}

// A thick polyline with round caps and joins.
Shape stroke(std::vector<Pt> pts, double width) {
  return [pts = std::move(pts), half = width / 2](double x, double y) {
    double d = 1e9;
    for (size_t i = 1; i < pts.size(); ++i) d = std::min(d, segmentDistance({x, y}, pts[i - 1], pts[i]));
    if (pts.size() == 1) d = segmentDistance({x, y}, pts[0], pts[0]);
    return d - half;
  };
}

// Points along a circular arc; angles in degrees, 0 to the right, 90 downwards.
std::vector<Pt> arc(double cx, double cy, double r, double from, double to, int steps) {
  std::vector<Pt> pts;
  for (int i = 0; i <= steps; ++i) {
    const double a = (from + (to - from) * i / steps) * kPi / 180;
    pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return pts;
}

std::vector<Pt> operator+(std::vector<Pt> a, const std::vector<Pt>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Shape unite(Shape a, Shape b) {
  return [=](double x, double y) { return std::min(a(x, y), b(x, y)); };
}

Shape subtract(Shape a, Shape b) {
  return [=](double x, double y) { return std::max(a(x, y), -b(x, y)); };
}

Shape intersect(Shape a, Shape b) {
  return [=](double x, double y) { return std::max(a(x, y), b(x, y)); };
}

Shape moved(Shape s, double dx, double dy) {
  return [=](double x, double y) { return s(x - dx, y - dy); };
}

// ---------------------------------------------------------------- canvas

// Premultiplied RGBA pixels. Shapes are given in design units; `scale` is pixels
// per unit, so one drawing serves several icon sizes.
class Canvas {
 public:
  Canvas(int width, int height, double scale = 1.0)
      : width_(width), height_(height), scale_(scale), px_(size_t(width) * height, Rgba{0, 0, 0, 0}) {}

  int width() const { return width_; }
  int height() const { return height_; }
  const Rgba& at(int x, int y) const { return px_[size_t(y) * width_ + x]; }
  void set(int x, int y, const Rgba& c) { px_[size_t(y) * width_ + x] = {c.r * c.a, c.g * c.a, c.b * c.a, c.a}; }

  // `grow` widens the shape and `soft` blurs its edge; both in pixels.
  void fill(const Shape& shape, const Paint& paint, double grow = 0, double soft = 0) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const double cover = coverage(shape, x, y, grow, soft);
        if (cover > 0) blend(x, y, paint((x + 0.5) / scale_, (y + 0.5) / scale_), cover);
      }
  }

  // Paints only where the canvas is already covered, keeping its alpha.
  void shade(const Shape& shape, const Paint& paint, double soft = 0) {
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const double cover = coverage(shape, x, y, 0, soft);
        if (cover <= 0) continue;
        Rgba& d = px_[size_t(y) * width_ + x];
        const Rgba c = paint((x + 0.5) / scale_, (y + 0.5) / scale_);
        const double t = cover * c.a;
        d.r += (c.r * d.a - d.r) * t;
        d.g += (c.g * d.a - d.g) * t;
        d.b += (c.b * d.a - d.b) * t;
      }
  }

  void draw(const Canvas& src, int ox, int oy) {
    for (int y = 0; y < src.height_; ++y)
      for (int x = 0; x < src.width_; ++x) {
        const Rgba s = src.at(x, y);
        Rgba& d = px_[size_t(y + oy) * width_ + (x + ox)];
        d = {s.r + d.r * (1 - s.a), s.g + d.g * (1 - s.a), s.b + d.b * (1 - s.a), s.a + d.a * (1 - s.a)};
      }
  }

 private:
  static constexpr int kGrid = 8;

  double coverage(const Shape& shape, int x, int y, double grow, double soft) const {
    // A distance function never changes faster than distance itself, so a pixel
    // whose centre is far from the edge is wholly in or out.
    const double centre = shape((x + 0.5) / scale_, (y + 0.5) / scale_) * scale_ - grow;
    const double reach = 0.75 + soft;
    if (centre > reach) return 0;
    if (centre < -reach) return 1;
    double sum = 0;
    for (int j = 0; j < kGrid; ++j)
      for (int i = 0; i < kGrid; ++i) {
        const double sx = (x + (i + 0.5) / kGrid) / scale_, sy = (y + (j + 0.5) / kGrid) / scale_;
        const double d = shape(sx, sy) * scale_ - grow;
        sum += soft > 0 ? std::clamp(0.5 - d / soft, 0.0, 1.0) : (d <= 0 ? 1.0 : 0.0);
      }
    return sum / (kGrid * kGrid);
  }

  void blend(int x, int y, const Rgba& c, double cover) {
    Rgba& d = px_[size_t(y) * width_ + x];
    const double a = c.a * cover;
    d = {c.r * a + d.r * (1 - a), c.g * a + d.g * (1 - a), c.b * a + d.b * (1 - a), a + d.a * (1 - a)};
  }

  int width_, height_;
  double scale_;
  std::vector<Rgba> px_;
};

// ---------------------------------------------------------------- common looks

const Rgba kInk = hex(0x2A1414);  // outlines: a warm near-black that suits the maroon band

// A soft drop shadow and a thin dark outline keep a shape clear on both the dark
// top and the pale bottom of the band.
void outlined(Canvas& c, const Shape& s, const Paint& body) {
  c.fill(moved(s, 1.2, 1.8), solid(hex(0x000000, 0.45)), 1.0, 2.5);
  c.fill(s, solid(kInk), 1.25);
  c.fill(s, body);
}

Paint paper(double top, double bottom) {
  return linear(0, top, hex(0xFFFFFF), 0, bottom, hex(0xE4E8EE));
}

// A sheet with its top right corner folded down towards the viewer.
void sheet(Canvas& c, double x0, double y0, double x1, double y1, double fold) {
  const Shape page = polygon({{x0, y0}, {x1 - fold, y0}, {x1, y0 + fold}, {x1, y1}, {x0, y1}});
  outlined(c, page, paper(y0, y1));
  const Shape flap = polygon({{x1 - fold, y0}, {x1, y0 + fold}, {x1 - fold, y0 + fold}});
  c.fill(moved(flap, -0.6, 0.8), solid(hex(0x000000, 0.25)), 0.5, 1.5);
  c.fill(flap, solid(kInk), 0.9);
  c.fill(flap, linear(x1 - fold, y0 + fold, hex(0xC9CED6), x1 - fold / 2, y0 + fold / 2, hex(0xF4F6F8)));
}

// ---------------------------------------------------------------- toolbar images

void blankSheet(Canvas& c) { sheet(c, 13, 5, 51, 59, 13); }

void clipboard(Canvas& c) {
  const Shape board = roundRect(10, 8, 54, 61, 5);
  outlined(c, board, linear(0, 8, hex(0x4C86D8), 0, 61, hex(0x1D4690)));
  // A lighter lip around the frame's inner edge.
  c.fill(roundRect(11.5, 9.5, 52.5, 59.5, 4), solid(hex(0xFFFFFF, 0.18)));
  c.fill(roundRect(13, 11, 51, 58, 3), linear(0, 8, hex(0x3C74C6), 0, 61, hex(0x1D4690)));
  const Shape page = roundRect(16, 15, 48, 56, 0.5);
  c.fill(page, solid(hex(0x0E2350, 0.8)), 1.0);
  c.fill(page, paper(15, 56));
  // The clip: a grey plate with a rounded tab and a hole in it.
  const Shape clip = subtract(unite(roundRect(21, 9, 43, 19, 2.5), roundRect(26, 3, 38, 12, 4)), circle(32, 7.5, 2.2));
  c.fill(moved(clip, 0.6, 1.4), solid(hex(0x000000, 0.4)), 0.6, 1.5);
  c.fill(clip, solid(kInk), 1.1);
  c.fill(clip, linear(0, 3, hex(0xE2E4E8), 0, 19, hex(0x8A8E96)));
  c.shade(roundRect(22, 14, 42, 18, 1.5), solid(hex(0x6E727A, 0.5)), 1.0);
}

Shape gearOutline(double cx, double cy, int teeth, double rootR, double tipR) {
  std::vector<Pt> pts;
  const double step = 360.0 / teeth;
  for (int i = 0; i < teeth; ++i) {
    const double a = i * step;
    // Each tooth narrows towards its tip; the gap between teeth follows the root circle.
    pts = pts + arc(cx, cy, rootR, a - step * 0.50, a - step * 0.27, 3);
    pts = pts + arc(cx, cy, tipR, a - step * 0.17, a + step * 0.17, 3);
    pts = pts + arc(cx, cy, rootR, a + step * 0.27, a + step * 0.50, 3);
  }
  return polygon(pts);
}

void gear(Canvas& c) {
  const double cx = 32, cy = 32;
  const Shape wheel = subtract(gearOutline(cx, cy, 9, 21.5, 28.5), circle(cx, cy, 8));
  outlined(c, wheel, linear(12, 8, hex(0xE6E8EC), 50, 58, hex(0x70747C)));
  // A sunken ring between hub and teeth gives the wheel some depth.
  const Shape groove = subtract(circle(cx, cy, 17), circle(cx, cy, 13.5));
  c.shade(groove, linear(12, 8, hex(0x7E828A), 50, 58, hex(0xC4C8CE)), 0.8);
  c.shade(subtract(circle(cx, cy, 11), circle(cx, cy, 8)), solid(hex(0x5A5E66, 0.55)), 0.8);
}

void twoSheets(Canvas& c) {
  sheet(c, 6, 4, 39, 45, 10);
  sheet(c, 24, 18, 57, 60, 10);
}

// A white sign on a coloured badge: a small shadow and an edge in the badge's rim
// colour make it look raised.
void raisedGlyph(Canvas& c, const Shape& glyph, Rgba edge, const Paint& face) {
  c.fill(moved(glyph, 1.0, 1.6), solid(hex(0x000000, 0.45)), 0.5, 2.0);
  c.fill(glyph, solid(edge), 0.9);
  c.fill(glyph, face);
}

void questionMark(Canvas& c) {
  const Shape disc = circle(32, 32, 28.5);
  c.fill(moved(disc, 1.0, 1.5), solid(hex(0x000000, 0.4)), 0.5, 2.0);
  c.fill(disc, solid(hex(0x0B1C44)));
  c.fill(circle(32, 32, 26), radial(24, 20, 34, hex(0x6FAAF0), hex(0x1B48A2)));
  // Glossy highlight across the upper half.
  c.shade(intersect(circle(32, 32, 24.5), circle(32, -4, 32)), solid(hex(0xFFFFFF, 0.22)), 1.0);
  const Shape hook = stroke(arc(32, 23, 8.5, 165, 395, 40) + std::vector<Pt>{{32, 36.5}, {32, 38.5}}, 7);
  const Shape dot = circle(32, 47.5, 4.2);
  raisedGlyph(c, unite(hook, dot), hex(0x0B1C44, 0.6), linear(0, 12, hex(0xFFFFFF), 0, 52, hex(0xDDE4EE)));
}

void redCross(Canvas& c) {
  const Shape square = roundRect(4, 4, 60, 60, 11);
  c.fill(moved(square, 1.0, 1.5), solid(hex(0x000000, 0.4)), 0.5, 2.0);
  c.fill(square, solid(hex(0x3E0808)));
  c.fill(roundRect(6.5, 6.5, 57.5, 57.5, 9), linear(0, 6, hex(0xF0574A), 0, 58, hex(0xA4121A)));
  c.shade(intersect(roundRect(8, 8, 56, 56, 8), circle(32, -40, 68)), solid(hex(0xFFFFFF, 0.2)), 1.0);
  const Shape cross = unite(stroke({{20, 20}, {44, 44}}, 9), stroke({{44, 20}, {20, 44}}, 9));
  raisedGlyph(c, cross, hex(0x3E0808, 0.6), linear(0, 15, hex(0xFFFFFF), 0, 49, hex(0xEBDDDD)));
}

Canvas toolbarStrip() {
  const std::vector<void (*)(Canvas&)> pictures = {blankSheet, clipboard, gear, twoSheets, questionMark, redCross};
  Canvas strip(64 * int(pictures.size()), 64);
  for (size_t i = 0; i < pictures.size(); ++i) {
    Canvas cell(64, 64);
    pictures[i](cell);
    strip.draw(cell, 64 * int(i), 0);
  }
  return strip;
}

// ---------------------------------------------------------------- the car

// A red open tourer facing right, drawn on a 48-unit square. The small icon has
// its own proportions: fewer parts, a taller body and bigger wheels, so the car
// still reads at 16 pixels.
struct CarLayout {
  bool detailed;
  double wheelR, rearX, frontX, wheelY;
  std::vector<Pt> body;
  std::vector<Pt> screen;
  double radiatorTop;
  double guardWidth;
};

CarLayout largeCar() {
  return {true, 7.8, 10.5, 36.5, 38.5,
          {{3.5, 20.5}, {16.5, 20.5}, {19.5, 23}, {40.5, 22.5}, {40.5, 31.5}, {6, 31.5}, {2.8, 29.5}, {2.2, 24}},
          {{19.8, 23.5}, {20.6, 9.5}, {23.6, 9.5}, {23.2, 23.5}},
          17.5, 2.6};
}

CarLayout smallCar() {
  // Edges sit on the 3-unit pixel grid of the 16-pixel icon.
  return {false, 9.6, 10.5, 37.5, 37.5,
          {{1.5, 18}, {21, 18}, {22.5, 20}, {40.5, 20}, {40.5, 31.5}, {1.5, 31.5}},
          {{24, 21}, {24, 6}, {27, 6}, {27, 21}},
          15, 3.6};
}

void wheel(Canvas& c, double cx, double cy, double r, bool detailed) {
  c.fill(circle(cx, cy, r), solid(kInk), 0.6);
  c.fill(circle(cx, cy, r), radial(cx - r * 0.3, cy - r * 0.3, r * 1.3, hex(0x55555C), hex(0x141416)));
  const double rim = r * 0.68;
  if (!detailed) {
    c.fill(circle(cx, cy, r * 0.42), radial(cx - 1, cy - 1, r * 0.6, hex(0xFFF6D8), hex(0xC0A060)));
    return;
  }
  // Wooden spokes in a dark wheel centre, ringed by a felloe.
  c.fill(circle(cx, cy, rim), solid(hex(0x3A2418)));
  for (int i = 0; i < 10; ++i) {
    const double a = i * kPi / 5 + kPi / 10;
    c.fill(stroke({{cx, cy}, {cx + rim * std::cos(a), cy + rim * std::sin(a)}}, 1.1), solid(hex(0xF0DCA8)));
  }
  c.fill(subtract(circle(cx, cy, rim), circle(cx, cy, rim - 1.1)), solid(hex(0xD8B878)));
  c.fill(circle(cx, cy, 1.9), solid(kInk), 0.5);
  c.fill(circle(cx, cy, 1.9), radial(cx - 0.6, cy - 0.6, 2.4, hex(0xFFFFFF), hex(0x8A8C92)));
}

const Rgba kCarDarkRed = hex(0x8E1410);

Paint carRed() { return linear(0, 17, hex(0xF4604E), 0, 33, kCarDarkRed); }

double carInk(const CarLayout& k) { return k.detailed ? 0.9 : 0.7; }

// The seat back and windscreen stand above the open body.
void carCockpit(Canvas& c, const CarLayout& k) {
  if (k.detailed) {
    const Shape seat = roundRect(3.5, 12.5, 12, 23, 3.5);
    c.fill(seat, solid(kInk), carInk(k));
    c.fill(seat, linear(0, 12, hex(0x7A4428), 0, 23, hex(0x2E1A10)));
  }
  const Shape screen = polygon(k.screen);
  c.fill(screen, solid(kInk), k.detailed ? carInk(k) : 1.0);
  c.fill(screen, linear(k.screen[1].x, 8, hex(0xEAF6FF), k.screen[3].x, 22, hex(0x86B4DA)));
}

void carBody(Canvas& c, const CarLayout& k) {
  // The chassis rail shows dark between body and running board.
  c.fill(roundRect(4, 30, 42, 35, 1), solid(hex(0x241414)));
  const Shape body = polygon(k.body);
  c.fill(body, solid(kInk), carInk(k));
  c.fill(body, carRed());
  c.shade(stroke({{2, k.body[0].y + 1.3}, {21, k.body[0].y + 1.3}}, 1.0), solid(hex(0xFFC8B8, 0.55)));
  if (k.detailed) {
    for (double x = 28; x <= 38; x += 2.5) c.shade(stroke({{x, 25.5}, {x, 29.5}}, 0.7), solid(kCarDarkRed));
    c.shade(stroke({{19.2, 24}, {19.2, 31}}, 0.6), solid(kCarDarkRed));
  }
}

void carFront(Canvas& c, const CarLayout& k) {
  const Shape radiator = roundRect(40, k.radiatorTop, 44.5, 32, 1.2);
  c.fill(radiator, solid(kInk), carInk(k));
  c.fill(radiator, linear(40, 0, hex(0xFFF4B8), 44.5, 0, hex(0xB08A2A)));
  if (k.detailed) {
    c.fill(circle(45.2, 24.5, 2.3), solid(kInk), carInk(k));
    c.fill(circle(45.2, 24.5, 2.3), radial(44.6, 23.8, 2.6, hex(0xFFFFF0), hex(0xD8B040)));
  }
}

Shape carGuards(const CarLayout& k) {
  const double r = k.wheelR + k.guardWidth * 0.5 + 0.6;
  return unite(stroke(arc(k.frontX, k.wheelY, r, 193, 340, 24), k.guardWidth),
               stroke(arc(k.rearX, k.wheelY, r, 200, 347, 24), k.guardWidth));
}

// Red mudguards arch over the wheels and meet a dark running board between them.
void carGuards(Canvas& c, const CarLayout& k) {
  const double r = k.wheelR + k.guardWidth * 0.5 + 0.6, y = k.wheelY - r * 0.22;
  const Shape board = stroke({{k.rearX + r * 0.97, y}, {k.frontX - r * 0.97, y}}, k.guardWidth * 0.8);
  if (k.detailed) c.fill(unite(carGuards(k), board), solid(kInk), carInk(k));
  c.fill(board, solid(hex(0x3A3034)));
  c.fill(carGuards(k), carRed());
}

void car(Canvas& c, const CarLayout& k) {
  // At 16 pixels an outline per part would cross the body, so the small car
  // gets one outline around body and guards together.
  if (!k.detailed) c.fill(unite(polygon(k.body), carGuards(k)), solid(kInk), carInk(k));
  carCockpit(c, k);
  carBody(c, k);
  carFront(c, k);
  carGuards(c, k);
  wheel(c, k.rearX, k.wheelY, k.wheelR, k.detailed);
  wheel(c, k.frontX, k.wheelY, k.wheelR, k.detailed);
}

Canvas icon(int size) {
  Canvas c(size, size, size / 48.0);
  car(c, size >= 32 ? largeCar() : smallCar());
  return c;
}

// Rounds each channel on its own so the band's end rows hit their colours exactly.
uint32_t blendHex(uint32_t from, uint32_t to, int step, int steps) {
  uint32_t out = 0;
  for (int shift = 16; shift >= 0; shift -= 8) {
    const int a = int((from >> shift) & 0xFF), b = int((to >> shift) & 0xFF);
    out |= uint32_t(a + ((b - a) * step * 2 + (b > a ? steps : -steps)) / (2 * steps)) << shift;
  }
  return out;
}

// Maroon at the top lightening to rose, with two darker rows as the band's lower edge.
Canvas band() {
  Canvas c(10, 64);
  std::vector<uint32_t> rows;
  for (int y = 0; y <= 61; ++y) rows.push_back(blendHex(0x551E1C, 0xC6A8AA, y, 61));
  rows.push_back(0xB79899);
  rows.push_back(0x9A7274);
  for (int y = 0; y < c.height(); ++y)
    for (int x = 0; x < c.width(); ++x) c.set(x, y, hex(rows[size_t(y)]));
  return c;
}

// ---------------------------------------------------------------- file writers

using Bytes = std::vector<uint8_t>;

void put16(Bytes& b, uint32_t v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}

void put32(Bytes& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

uint8_t toByte(double v) { return uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

// Straight BGRA; fully transparent pixels are all zero.
void putPixel32(Bytes& b, const Rgba& p) {
  const uint8_t a = toByte(p.a);
  if (a == 0) {
    put32(b, 0);
    return;
  }
  b.push_back(toByte(p.b / p.a));
  b.push_back(toByte(p.g / p.a));
  b.push_back(toByte(p.r / p.a));
  b.push_back(a);
}

void putInfoHeader(Bytes& b, int width, int height, int bits, uint32_t imageSize) {
  put32(b, 40);
  put32(b, uint32_t(width));
  put32(b, uint32_t(height));
  put16(b, 1);
  put16(b, uint32_t(bits));
  put32(b, 0);  // BI_RGB
  put32(b, imageSize);
  put32(b, 2835);  // 72 dpi
  put32(b, 2835);
  put32(b, 0);
  put32(b, 0);
}

Bytes pixels32(const Canvas& c) {
  Bytes b;
  for (int y = c.height() - 1; y >= 0; --y)
    for (int x = 0; x < c.width(); ++x) putPixel32(b, c.at(x, y));
  return b;
}

Bytes pixels24(const Canvas& c) {
  Bytes b;
  for (int y = c.height() - 1; y >= 0; --y) {
    for (int x = 0; x < c.width(); ++x) {
      const Rgba& p = c.at(x, y);
      b.push_back(toByte(p.b));
      b.push_back(toByte(p.g));
      b.push_back(toByte(p.r));
    }
    while (b.size() % 4 != 0) b.push_back(0);
  }
  return b;
}

Bytes bmpFile(const Canvas& c, int bits) {
  const Bytes pixels = bits == 32 ? pixels32(c) : pixels24(c);
  Bytes b = {'B', 'M'};
  put32(b, uint32_t(14 + 40 + pixels.size()));
  put32(b, 0);
  put32(b, 14 + 40);
  putInfoHeader(b, c.width(), c.height(), bits, uint32_t(pixels.size()));
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

// The AND mask hides exactly the pixels with alpha 0, which are black in the
// colour image, so systems that ignore alpha still draw the picture cleanly.
Bytes andMask(const Canvas& c) {
  Bytes b;
  const size_t stride = size_t((c.width() + 31) / 32) * 4;
  for (int y = c.height() - 1; y >= 0; --y) {
    Bytes row(stride, 0);
    for (int x = 0; x < c.width(); ++x)
      if (toByte(c.at(x, y).a) == 0) row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    b.insert(b.end(), row.begin(), row.end());
  }
  return b;
}

Bytes icoEntryImage(const Canvas& c) {
  const Bytes colour = pixels32(c), mask = andMask(c);
  Bytes b;
  putInfoHeader(b, c.width(), c.height() * 2, 32, uint32_t(colour.size() + mask.size()));
  b.insert(b.end(), colour.begin(), colour.end());
  b.insert(b.end(), mask.begin(), mask.end());
  return b;
}

Bytes icoFile(const std::vector<Canvas>& images) {
  Bytes b;
  put16(b, 0);
  put16(b, 1);  // icon
  put16(b, uint32_t(images.size()));
  std::vector<Bytes> bodies;
  for (const Canvas& c : images) bodies.push_back(icoEntryImage(c));
  uint32_t offset = uint32_t(6 + 16 * images.size());
  for (size_t i = 0; i < images.size(); ++i) {
    b.push_back(uint8_t(images[i].width()));
    b.push_back(uint8_t(images[i].height()));
    b.push_back(0);  // no palette
    b.push_back(0);
    put16(b, 1);
    put16(b, 32);
    put32(b, uint32_t(bodies[i].size()));
    put32(b, offset);
    offset += uint32_t(bodies[i].size());
  }
  for (const Bytes& body : bodies) b.insert(b.end(), body.begin(), body.end());
  return b;
}

bool writeFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) std::fprintf(stderr, "render_art: cannot write %s\n", path.c_str());
  return bool(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: render_art <output folder>\n");
    return 2;
  }
  const std::string dir = std::string(argv[1]) + "/";
  bool ok = writeFile(dir + "tessivar.ico", icoFile({icon(48), icon(32), icon(16)}));
  ok = writeFile(dir + "toolbar.bmp", bmpFile(toolbarStrip(), 32)) && ok;
  ok = writeFile(dir + "band.bmp", bmpFile(band(), 24)) && ok;
  return ok ? 0 : 1;
}
