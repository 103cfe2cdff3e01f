#pragma once
// Error-diffusion engines for colour reduction. Rows are scanned serpentine:
// every engine starts at column 0 going right, and NextLine reverses the
// direction. The diffusing engines keep the error of each channel, multiplied
// by the matrix weights, in 32-bit rows with spare entries at both ends for
// the matrix's reach, and apply (error + divisor / 2) / divisor, truncated
// toward zero, before clamping. No Qt.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/gif/colorlookup.h"

namespace lumeno {

enum class TDitherMode;

// No diffusion: each pixel takes the lookup's colour.
class TDitherEngine {
 public:
  TDitherEngine(int width, TColorLookup& lookup) : width_(width), lookup_(lookup) {}
  virtual ~TDitherEngine() = default;
  TDitherEngine(const TDitherEngine&) = delete;
  TDitherEngine& operator=(const TDitherEngine&) = delete;

  // Palette index for the pixel at Column(), whose colour is (red, green,
  // blue); `color` receives the palette colour. Moves to the next column in
  // the current direction.
  virtual int Dither(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                     TLookupColor& color) {
    const int index = lookup_.Lookup(red, green, blue, color);
    column_ += direction_;
    return index;
  }
  // Reverses the direction and moves to the first column of the next row.
  virtual void NextLine() {
    direction_ = -direction_;
    column_ = direction_ > 0 ? 0 : width_ - 1;
  }

  int Direction() const { return direction_; }
  int Column() const { return column_; }
  int Width() const { return width_; }

 protected:
  static std::uint8_t Clamp(int v) { return std::uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

  int direction_ = 1;
  int column_ = 0;
  int width_;
  TColorLookup& lookup_;
};

// Weights 7 ahead; 3 behind, 5 below, 1 ahead on the next row; divisor 16.
// One error row per channel is read for the current row and rewritten for
// the next one as the scan passes.
class TFloydSteinbergDitherer : public TDitherEngine {
 public:
  TFloydSteinbergDitherer(int width, TColorLookup& lookup);
  int Dither(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
             TLookupColor& color) override;
  void NextLine() override;

 private:
  std::array<std::vector<std::int32_t>, 3> errors_;  // width + 2, entry x + 1 for column x
  std::array<std::int32_t, 3> ahead_{};    // 7 x the previous pixel's error
  std::array<std::int32_t, 3> pending_{};  // next-row error of the previous column, minus its 3
  std::array<std::int32_t, 3> last_{};     // the previous pixel's error
};

// One tap of an error matrix: (row, offset in the scan direction, weight);
// row 0 is the current row.
struct TDitherTap {
  int Row;
  int Offset;
  int Weight;
};

// The error rows of a matrix engine: one row per channel for every matrix
// row, rotated up by one at each line. Shared by the 5-by-3 engines, Burkes
// and Stevenson-Arce.
class TErrorMatrix {
 public:
  TErrorMatrix(int width, int rows, int reach, int divisor, std::vector<TDitherTap> taps);
  // Value of a channel at `column`: source + (error + divisor / 2) / divisor, clamped.
  int Apply(int channel, int column, int source) const;
  // Spreads a channel's error from `column` in `direction`.
  void Spread(int channel, int column, int direction, std::int32_t error);
  // The oldest row becomes the newest, cleared.
  void NextLine();

 private:
  int reach_;
  int divisor_;
  std::vector<TDitherTap> taps_;
  // rows_[row][channel], width + 2 * reach entries, entry x + reach for column x.
  std::vector<std::array<std::vector<std::int32_t>, 3>> rows_;
};

// The 5-wide, 3-row matrices: ahead a1, two ahead a2; next row n[0..4] from
// two behind to two ahead; row after m[0..4].
class T5by3Ditherer : public TDitherEngine {
 public:
  int Dither(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
             TLookupColor& color) override;
  void NextLine() override;

 protected:
  T5by3Ditherer(int width, TColorLookup& lookup, int divisor, int a1, int a2,
                std::array<int, 5> next, std::array<int, 5> after);

 private:
  TErrorMatrix errors_;
};

// Stucki: ahead 8, two ahead 4; 2 4 8 4 2; 1 2 4 2 1; divisor 42.
class TStuckiDitherer : public T5by3Ditherer {
 public:
  TStuckiDitherer(int width, TColorLookup& lookup);
};

// Sierra: ahead 5, two ahead 3; 2 4 5 4 2; 0 2 3 2 0; divisor 32.
class TSierraDitherer : public T5by3Ditherer {
 public:
  TSierraDitherer(int width, TColorLookup& lookup);
};

// Jarvis, Judice & Ninke: ahead 7, two ahead 5; 3 5 7 5 3; 1 3 5 3 1; divisor 48.
class TJaJuNiDitherer : public T5by3Ditherer {
 public:
  TJaJuNiDitherer(int width, TColorLookup& lookup);
};

// Stevenson-Arce: four rows, reach 3, divisor 200.
class TSteveArcheDitherer : public TDitherEngine {
 public:
  TSteveArcheDitherer(int width, TColorLookup& lookup);
  int Dither(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
             TLookupColor& color) override;
  void NextLine() override;

 private:
  TErrorMatrix errors_;
};

// Burkes: two rows; ahead 8, two ahead 4; next row 2 4 8 4 2; divisor 32.
class TBurkesDitherer : public TDitherEngine {
 public:
  TBurkesDitherer(int width, TColorLookup& lookup);
  int Dither(std::uint8_t red, std::uint8_t green, std::uint8_t blue,
             TLookupColor& color) override;
  void NextLine() override;

 private:
  TErrorMatrix errors_;
};

// The engine of a dither mode (an unknown mode gives no diffusion).
std::unique_ptr<TDitherEngine> CreateDitherEngine(TDitherMode mode, int width,
                                                  TColorLookup& lookup);

}  // namespace lumeno
