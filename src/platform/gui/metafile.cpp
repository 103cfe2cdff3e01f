#include "platform/gui/metafile.h"

#include <QPainter>

#include "platform/errors.h"
#include "platform/gui/icons.h"
#include "platform/gui/metafileplayer.h"

namespace lumeno {

struct TMetafile::Parsed {
  metafile::WmfInfo wmf;
  metafile::EmfInfo emf;
};

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;
TMetafile::TMetafile(const TMetafile& other) = default;
TMetafile& TMetafile::operator=(const TMetafile& other) = default;

namespace {

bool isEmf(ByteSpan data) {
  return data.size() >= 44 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0 && data[40] == ' ' &&
         data[41] == 'E' && data[42] == 'M' && data[43] == 'F';
}

}  // namespace

void TMetafile::LoadFromStream(ByteSpan data) {
  auto parsed = std::make_shared<Parsed>();
  const bool enhanced = isEmf(data);
  int width = 0, height = 0;
  if (enhanced) {
    parsed->emf = metafile::ReadEmf(data);
    width = parsed->emf.width;
    height = parsed->emf.height;
  } else {
    parsed->wmf = metafile::ReadWmf(data);
    width = parsed->wmf.width;
    height = parsed->wmf.height;
  }
  data_.assign(data.begin(), data.end());
  enhanced_ = enhanced;
  width_ = width;
  height_ = height;
  parsed_ = std::move(parsed);
}

void TMetafile::SaveToStream(TBytes& out) const {
  if (data_.empty()) throw EInvalidGraphic("Metafile is not valid");
  out.insert(out.end(), data_.begin(), data_.end());
}

void TMetafile::Paint(QPainter& painter, const QRectF& target) const { Draw(painter, target); }

bool TMetafile::Draw(QPainter& painter, const QRectF& target) const {
  if (!parsed_ || target.isEmpty()) return true;
  return enhanced_ ? metafile::PlayEmf(data_, parsed_->emf, painter, target)
                   : metafile::PlayWmf(data_, parsed_->wmf, painter, target);
}

void RegisterMetafileFormats() {
  // Newest registrations win; re-registering replaces rather than stacks.
  for (const char* ext : {"ico", "wmf", "emf"}) TPicture::UnregisterFileFormat(ext);
  TPicture::RegisterFileFormat("ico", "Icon", [] { return std::make_unique<TIcon>(); });
  TPicture::RegisterFileFormat("wmf", "Metafiles", [] { return std::make_unique<TMetafile>(); });
  TPicture::RegisterFileFormat("emf", "Enhanced Metafiles", [] { return std::make_unique<TMetafile>(); });
}

}  // namespace lumeno
