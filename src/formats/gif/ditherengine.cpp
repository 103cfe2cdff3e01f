#include "formats/gif/ditherengine.h"

#include <algorithm>
#include <utility>

#include "formats/gif/colorreduction.h"

namespace lumeno {

namespace {
std::size_t rowSize(int width, int reach) {
  return std::size_t(width < 0 ? 0 : width) + 2 * std::size_t(reach);
}
}  // namespace

// ------------------------------------------------------------ Floyd-Steinberg

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup) {
  for (auto& row : errors_) row.assign(rowSize(width, 1), 0);
}

int TFloydSteinbergDitherer::Dither(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                    TLookupColor& color) {
  const std::size_t at = std::size_t(column_ + 1);
  const std::size_t behind = std::size_t(column_ + 1 - direction_);
  const int source[3] = {red, green, blue};
  std::uint8_t value[3];
  for (int c = 0; c < 3; ++c) {
    const std::int32_t error = errors_[c][at] + ahead_[c];
    value[c] = Clamp(source[c] + (error + 8) / 16);
  }
  const int index = lookup_.Lookup(value[0], value[1], value[2], color);
  const int chosen[3] = {color.Red, color.Green, color.Blue};
  for (int c = 0; c < 3; ++c) {
    const std::int32_t error = value[c] - chosen[c];
    // The running sum becomes 3, 5 and 7 times the error by adding twice the
    // error each time: 3 completes the entry behind, 5 (with the 1 of the
    // pixel before) waits for the next pixel, 7 goes ahead.
    const std::int32_t twice = 2 * error;
    std::int32_t running = error + twice;
    errors_[c][behind] = pending_[c] + running;
    running += twice;
    pending_[c] = last_[c] + running;
    last_[c] = error;
    running += twice;
    ahead_[c] = running;
  }
  column_ += direction_;
  return index;
}

void TFloydSteinbergDitherer::NextLine() {
  // The last pixel's own next-row entry is complete now; its 1 past the edge
  // falls in the spare entry. (Nothing is pending on a row left undithered.)
  if (column_ != (direction_ > 0 ? 0 : width_ - 1)) {
    const std::size_t last = std::size_t(column_ + 1 - direction_);
    const std::size_t beyond = std::size_t(column_ + 1);
    for (int c = 0; c < 3; ++c) {
      errors_[c][last] = pending_[c];
      errors_[c][beyond] = last_[c];
    }
  }
  ahead_ = {};
  pending_ = {};
  last_ = {};
  TDitherEngine::NextLine();
}

// ------------------------------------------------------------ matrix engines

TErrorMatrix::TErrorMatrix(int width, int rows, int reach, int divisor,
                           std::vector<TDitherTap> taps)
    : reach_(reach), divisor_(divisor), taps_(std::move(taps)) {
  rows_.resize(std::size_t(rows));
  for (auto& row : rows_)
    for (auto& channel : row) channel.assign(rowSize(width, reach), 0);
}

int TErrorMatrix::Apply(int channel, int column, int source) const {
  const std::int32_t error = rows_[0][std::size_t(channel)][std::size_t(column + reach_)];
  const int v = source + (error + divisor_ / 2) / divisor_;
  return v < 0 ? 0 : v > 255 ? 255 : v;
}

void TErrorMatrix::Spread(int channel, int column, int direction, std::int32_t error) {
  if (error == 0) return;
  const int at = column + reach_;
  for (const TDitherTap& tap : taps_)
    rows_[std::size_t(tap.Row)][std::size_t(channel)][std::size_t(at + tap.Offset * direction)] +=
        tap.Weight * error;
}

void TErrorMatrix::NextLine() {
  std::rotate(rows_.begin(), rows_.begin() + 1, rows_.end());
  for (auto& channel : rows_.back()) std::fill(channel.begin(), channel.end(), 0);
}

namespace {

// One pixel through an error matrix: apply, look up, spread.
int ditherWith(TErrorMatrix& errors, TColorLookup& lookup, int column, int direction,
               std::uint8_t red, std::uint8_t green, std::uint8_t blue, TLookupColor& color) {
  const std::uint8_t r = std::uint8_t(errors.Apply(0, column, red));
  const std::uint8_t g = std::uint8_t(errors.Apply(1, column, green));
  const std::uint8_t b = std::uint8_t(errors.Apply(2, column, blue));
  const int index = lookup.Lookup(r, g, b, color);
  errors.Spread(0, column, direction, r - color.Red);
  errors.Spread(1, column, direction, g - color.Green);
  errors.Spread(2, column, direction, b - color.Blue);
  return index;
}

std::vector<TDitherTap> taps5by3(int a1, int a2, const std::array<int, 5>& next,
                                 const std::array<int, 5>& after) {
  std::vector<TDitherTap> taps{{0, 1, a1}, {0, 2, a2}};
  for (int i = 0; i < 5; ++i) {
    if (next[std::size_t(i)] != 0) taps.push_back({1, i - 2, next[std::size_t(i)]});
    if (after[std::size_t(i)] != 0) taps.push_back({2, i - 2, after[std::size_t(i)]});
  }
  return taps;
}

}  // namespace

T5by3Ditherer::T5by3Ditherer(int width, TColorLookup& lookup, int divisor, int a1, int a2,
                             std::array<int, 5> next, std::array<int, 5> after)
    : TDitherEngine(width, lookup), errors_(width, 3, 2, divisor, taps5by3(a1, a2, next, after)) {}

int T5by3Ditherer::Dither(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                          TLookupColor& color) {
  const int index = ditherWith(errors_, lookup_, column_, direction_, red, green, blue, color);
  column_ += direction_;
  return index;
}

void T5by3Ditherer::NextLine() {
  errors_.NextLine();
  TDitherEngine::NextLine();
}

TStuckiDitherer::TStuckiDitherer(int width, TColorLookup& lookup)
    : T5by3Ditherer(width, lookup, 42, 8, 4, {2, 4, 8, 4, 2}, {1, 2, 4, 2, 1}) {}

TSierraDitherer::TSierraDitherer(int width, TColorLookup& lookup)
    : T5by3Ditherer(width, lookup, 32, 5, 3, {2, 4, 5, 4, 2}, {0, 2, 3, 2, 0}) {}

TJaJuNiDitherer::TJaJuNiDitherer(int width, TColorLookup& lookup)
    : T5by3Ditherer(width, lookup, 48, 7, 5, {3, 5, 7, 5, 3}, {1, 3, 5, 3, 1}) {}

TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup),
      errors_(width, 4, 3, 200,
              {{0, 2, 32},
               {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16},
               {2, -2, 12}, {2, 0, 26}, {2, 2, 12},
               {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}}) {}

int TSteveArcheDitherer::Dither(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                                TLookupColor& color) {
  const int index = ditherWith(errors_, lookup_, column_, direction_, red, green, blue, color);
  column_ += direction_;
  return index;
}

void TSteveArcheDitherer::NextLine() {
  errors_.NextLine();
  TDitherEngine::NextLine();
}

TBurkesDitherer::TBurkesDitherer(int width, TColorLookup& lookup)
    : TDitherEngine(width, lookup),
      errors_(width, 2, 2, 32,
              {{0, 1, 8}, {0, 2, 4},
               {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}) {}

int TBurkesDitherer::Dither(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                            TLookupColor& color) {
  const int index = ditherWith(errors_, lookup_, column_, direction_, red, green, blue, color);
  column_ += direction_;
  return index;
}

void TBurkesDitherer::NextLine() {
  errors_.NextLine();
  TDitherEngine::NextLine();
}

std::unique_ptr<TDitherEngine> CreateDitherEngine(TDitherMode mode, int width,
                                                  TColorLookup& lookup) {
  switch (mode) {
    case TDitherMode::dmFloydSteinberg:
      return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case TDitherMode::dmStucki: return std::make_unique<TStuckiDitherer>(width, lookup);
    case TDitherMode::dmSierra: return std::make_unique<TSierraDitherer>(width, lookup);
    case TDitherMode::dmJaJuNI: return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case TDitherMode::dmSteveArche: return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case TDitherMode::dmBurkes: return std::make_unique<TBurkesDitherer>(width, lookup);
    case TDitherMode::dmNearest: break;
  }
  return std::make_unique<TDitherEngine>(width, lookup);
}

}  // namespace lumeno
