#include "viewers/decodeahead.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>

#include "controls/fitview.h"
#include "platform/gui/qtbitmap.h"

namespace lumeno {

struct TDecodeAhead::Entry {
  std::string fileName;
  std::string signature;
  TPreparedPicture picture;
};

bool ShownAtNaturalSize(int width, int height, QSize screen) {
  return height < screen.height() && width <= screen.width();
}

TPreparedPicture PreparePicture(std::unique_ptr<TBitmap> bitmap, QSize screen) {
  TPreparedPicture prepared;
  prepared.screen = screen;
  if (!bitmap || bitmap->Empty()) {
    prepared.error = "No image";
    return prepared;
  }
  const int width = bitmap->Width(), height = bitmap->Height();
  prepared.natural = ShownAtNaturalSize(width, height, screen);
  QImage image = ToQImage(*bitmap);
  if (!prepared.natural && !image.isNull()) {
    // The same shrinking the aspect-fitting view does when it paints.
    const TRect r = FitRect(screen.width(), screen.height(), width, height);
    if (r.Width() > 0 && r.Height() > 0 && QSize(r.Width(), r.Height()) != image.size())
      image = image.scaled(r.Width(), r.Height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  prepared.painted = std::move(image);
  prepared.bitmap = std::move(bitmap);
  return prepared;
}

TPreparedPicture DecodeAndPrepare(const std::string& fileName, const TDecodeOptions& options,
                                  QSize screen) {
  try {
    return PreparePicture(std::make_unique<TBitmap>(DecodeImageFile(fileName, options)), screen);
  } catch (const std::bad_alloc&) {
    TPreparedPicture failed;
    failed.error = "Not enough memory to show " + fileName;
    return failed;
  } catch (const std::exception& e) {
    TPreparedPicture failed;
    failed.error = e.what();
    return failed;
  }
}

TDecodeAhead::TDecodeAhead(TDecodeOptions options, QSize screen, int capacity)
    : TDecodeAhead([options, screen](const std::string& fileName) {
        return DecodeAndPrepare(fileName, options, screen);
      }, capacity) {}

TDecodeAhead::TDecodeAhead(TDecoder decoder, int capacity)
    : decoder_(std::move(decoder)), capacity_(std::max(1, capacity)) {
  worker_ = std::thread([this] { run(); });
}

TDecodeAhead::~TDecodeAhead() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

std::string TDecodeAhead::signatureOf(const std::string& fileName) {
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0) return {};
  return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_size) + ":" +
         std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
}

void TDecodeAhead::Want(const std::vector<std::string>& fileNames) {
  {
    std::lock_guard lock(mutex_);
    wanted_.clear();
    for (const std::string& name : fileNames) {
      if (int(wanted_.size()) >= capacity_) break;
      if (!name.empty() && std::find(wanted_.begin(), wanted_.end(), name) == wanted_.end())
        wanted_.push_back(name);
    }
    std::erase_if(held_, [this](const std::unique_ptr<Entry>& e) {
      return std::find(wanted_.begin(), wanted_.end(), e->fileName) == wanted_.end();
    });
  }
  wake_.notify_all();
}

TPreparedPicture TDecodeAhead::Take(const std::string& fileName) {
  if (std::optional<TPreparedPicture> held = TakeHeld(fileName)) return std::move(*held);
  return decoder_(fileName);
}

std::optional<TPreparedPicture> TDecodeAhead::TakeHeld(const std::string& fileName) {
  std::unique_ptr<Entry> entry;
  {
    std::unique_lock lock(mutex_);
    // The worker is already on it: finishing that is quicker than starting over.
    done_.wait(lock, [&] { return decoding_ != fileName; });
    std::erase(wanted_, fileName);
    const auto it = std::find_if(held_.begin(), held_.end(),
                                 [&](const std::unique_ptr<Entry>& e) { return e->fileName == fileName; });
    if (it != held_.end()) {
      entry = std::move(*it);
      held_.erase(it);
    }
  }
  wake_.notify_all();
  // A file changed on disk since it was decoded is read again.
  if (entry && entry->signature == signatureOf(fileName)) {
    std::lock_guard lock(mutex_);
    ++hits_;
    return std::move(entry->picture);
  }
  return std::nullopt;
}

int TDecodeAhead::Held() const {
  std::lock_guard lock(mutex_);
  return int(held_.size()) + (decoding_.empty() ? 0 : 1);
}

bool TDecodeAhead::Ready(const std::string& fileName) const {
  std::lock_guard lock(mutex_);
  return std::any_of(held_.begin(), held_.end(),
                     [&](const std::unique_ptr<Entry>& e) { return e->fileName == fileName; });
}

int TDecodeAhead::Hits() const {
  std::lock_guard lock(mutex_);
  return hits_;
}

void TDecodeAhead::WaitIdle() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return decoding_.empty() && !workAvailable(); });
}

bool TDecodeAhead::workAvailable() const {
  if (int(held_.size()) >= capacity_) return false;
  for (const std::string& name : wanted_)
    if (std::none_of(held_.begin(), held_.end(),
                     [&](const std::unique_ptr<Entry>& e) { return e->fileName == name; }))
      return true;
  return false;
}

void TDecodeAhead::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stop_ || workAvailable(); });
    if (stop_) break;
    std::string fileName;
    for (const std::string& name : wanted_)
      if (std::none_of(held_.begin(), held_.end(),
                       [&](const std::unique_ptr<Entry>& e) { return e->fileName == name; })) {
        fileName = name;
        break;
      }
    decoding_ = fileName;
    lock.unlock();
    auto entry = std::make_unique<Entry>();
    entry->fileName = fileName;
    entry->signature = signatureOf(fileName);
    entry->picture = decoder_(fileName);
    lock.lock();
    decoding_.clear();
    // Kept only while still wanted: the list may have moved on meanwhile.
    if (std::find(wanted_.begin(), wanted_.end(), fileName) != wanted_.end() &&
        int(held_.size()) < capacity_)
      held_.push_back(std::move(entry));
    done_.notify_all();
  }
  done_.notify_all();
}

}  // namespace lumeno
