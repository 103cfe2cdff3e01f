#pragma once
// Where the shown picture goes on the page: the print dialog's layout rules
// as plain functions, shared by the dialog and the headless print mode.
#include <QRect>
#include <QString>

#include "platform/rounding.h"
#include "printing/pagetext.h"

namespace lumeno {

class TBitmap;
class TPageDocument;

// The "Scale:" choices, in the dialog's order.
enum class TPrintScale { Stretch = 0, ToFit = 1, OriginalSize = 2 };

// The printable area: its size in `unit` and the printer's resolution.
struct TPrintArea {
  TMeasureUnit unit = TMeasureUnit::muMillimeters;
  double width = 0;
  double height = 0;
  int pixelsPerInchX = 0;
  int pixelsPerInchY = 0;
};

// The picture's own resolution when its file gave none.
inline constexpr double kDefaultPicturePixelsPerInch = 96.0;

// The picture's rectangle in printer pixels, from the top left of the
// printable area, for a picture of w x h pixels; sizes worked out as reals
// are rounded to the nearest pixel, halves to the even neighbour. "Stretch" fills the area;
// "To Fit" fills one side, keeping the proportions (the pixel counts taken
// through the same conversion as the area's lengths), centred on the other;
// "Original Size" draws the picture at its own resolution (`xPelsPerMeter`,
// `yPelsPerMeter`, or 96 pixels per inch where they are 0), at the top left,
// and as "To Fit" where that is larger than the area.
QRect PicturePlacement(TPrintScale scale, const TPrintArea& area, int w, int h, int xPelsPerMeter = 0,
                       int yPelsPerMeter = 0);

// The print dialog's page: millimetres, margins 4 top and bottom, 7 left,
// 8 right, default column width 1, the file-name header, the job's title.
void ApplyPrintDialogSettings(TPageDocument& document);
inline const char* const kPrintJobTitle = "PagePrinter Testing";

// The most image bytes drawn at once on a recorded page (at 4 bytes a pixel).
inline constexpr qint64 kPrintBandBytes = 32 << 20;

// Records the picture as the document's one page: begins the document, draws
// the picture into its placement within the margins (in bands of at most
// kPrintBandBytes), ends the document. Returns the rectangle drawn, in
// page-canvas pixels. Raises EPagePrinter when the page would not show the
// whole picture.
QRect LayOutPicturePage(TPageDocument& document, const TBitmap& picture, TPrintScale scale);

// The dialog's page label: "1 of" directly followed by the page count.
QString PageLabelText(int previewPage, int pageCount);

}  // namespace lumeno
