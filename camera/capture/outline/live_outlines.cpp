#include "capture/outline/live_outlines.h"

#include "capture/outline/page_outline.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#if MVCAM_LIVE_OUTLINE_ARENA
#include <tbb/task_arena.h>
#endif

namespace mvcam {

namespace {

// On the calling thread alone: the image library's parallel loops would
// wake a pool of threads for a picture this small, and the pool keeps
// spinning for a while after each loop.
std::vector<cv::RotatedRect> SearchAlone(const ReducedSearchPicture& picture, bool several, float areaFraction) {
  std::vector<cv::RotatedRect> found;
#if MVCAM_LIVE_OUTLINE_ARENA
  tbb::task_arena alone(1);
  alone.execute([&] { found = SearchPrepared(picture, several, areaFraction); });
#else
  found = SearchPrepared(picture, several, areaFraction);
#endif
  return found;
}

}  // namespace

// The search thread: one job at a time, the newest answer kept.
class LiveOutlines::Searcher {
 public:
  struct Job {
    ReducedSearchPicture picture;  // prepared already, or
    cv::Mat frame;                 // a frame nobody writes while it is held, prepared there
    int reduction = 1;
    cv::Size size;
    bool several = false;
    float areaFraction = 0;
  };
  struct Answer {
    std::vector<cv::RotatedRect> outlines;
    cv::Size size;
    bool several = false;
    float areaFraction = 0;
    bool ready = false;
  };

  Searcher() : thread_([this] { Run(); }) {}
  ~Searcher() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  bool Busy() {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_ || running_;
  }

  void Post(Job job) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = std::move(job);
      pending_ = true;
    }
    wake_.notify_all();
  }

  Answer Newest() {
    std::lock_guard<std::mutex> lock(mutex_);
    return answer_;
  }

  void WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    idle_.wait(lock, [this] { return !pending_ && !running_; });
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || pending_; });
      if (stop_) return;
      Job job = std::move(job_);
      pending_ = false;
      running_ = true;
      lock.unlock();
      Answer answer;
      try {
        if (!job.frame.empty()) job.picture = PrepareReducedSearch(job.frame, job.reduction);
        job.frame.release();
        answer.outlines = SearchAlone(job.picture, job.several, job.areaFraction);
      } catch (const cv::Exception&) {
        answer.outlines.clear();
      } catch (const std::bad_alloc&) {
        answer.outlines.clear();
      }
      answer.size = job.size;
      answer.several = job.several;
      answer.areaFraction = job.areaFraction;
      answer.ready = true;
      lock.lock();
      answer_ = std::move(answer);
      running_ = false;
      idle_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_, idle_;
  bool stop_ = false, pending_ = false, running_ = false;
  Job job_;
  Answer answer_;
  std::thread thread_;  // last: starts once the rest is made
};

LiveOutlines::LiveOutlines(Mode mode) {
  if (mode == Mode::kBackground) {
    try {
      searcher_ = std::make_unique<Searcher>();
    } catch (const std::system_error&) {
      // No thread to be had: the search runs on the caller's thread.
    }
  }
}

LiveOutlines::~LiveOutlines() = default;

void LiveOutlines::Reset() { searched_ = false; }

void LiveOutlines::WaitForSearch() {
  if (searcher_) searcher_->WaitIdle();
}

const std::vector<cv::RotatedRect>& LiveOutlines::Update(const cv::Mat& frame, bool several,
                                                         float areaFraction, int64_t nowMs, int reduction) {
  reduction = std::max(reduction, 1);
  return searcher_ ? Background(frame, several, areaFraction, nowMs, reduction)
                   : Inline(frame, several, areaFraction, nowMs, reduction);
}

const std::vector<cv::RotatedRect>& LiveOutlines::Inline(const cv::Mat& frame, bool several, float areaFraction,
                                                         int64_t nowMs, int reduction) {
  const cv::Size size(frame.cols * reduction, frame.rows * reduction);
  const bool recent = searched_ && nowMs - searchedAt_ >= 0 && nowMs - searchedAt_ < kSearchIntervalMs;
  if (recent && size == size_ && several == several_ && areaFraction == areaFraction_)
    return outlines_;
  outlines_ = SearchAlone(PrepareReducedSearch(frame, reduction), several, areaFraction);
  if (outlines_.empty()) outlines_.assign(1, WholeFrameOutline(size.width, size.height));
  searched_ = true;
  searchedAt_ = nowMs;
  size_ = size;
  several_ = several;
  areaFraction_ = areaFraction;
  return outlines_;
}

const std::vector<cv::RotatedRect>& LiveOutlines::Background(const cv::Mat& frame, bool several,
                                                             float areaFraction, int64_t nowMs, int reduction) {
  const cv::Size size(frame.cols * reduction, frame.rows * reduction);
  const bool same = size == size_ && several == several_ && areaFraction == areaFraction_;
  const bool recent = searched_ && nowMs - searchedAt_ >= 0 && nowMs - searchedAt_ < kSearchIntervalMs;
  // What was found before this frame came; a search it starts answers the
  // frames after it.
  const Searcher::Answer answer = searcher_->Newest();
  if (!(same && recent) && !searcher_->Busy()) {
    Searcher::Job job;
    // A frame with its own reference count (a buffer of the display's
    // pool, which is not written again while anyone holds it) is reduced on
    // the search thread; a borrowed one is reduced here, before it goes.
    if (frame.u) {
      job.frame = frame;
      job.reduction = reduction;
    } else {
      job.picture = PrepareReducedSearch(frame, reduction);
    }
    job.size = size;
    job.several = several;
    job.areaFraction = areaFraction;
    searcher_->Post(std::move(job));
    searched_ = true;
    searchedAt_ = nowMs;
    size_ = size;
    several_ = several;
    areaFraction_ = areaFraction;
  }
  if (answer.ready && answer.size == size && answer.several == several && answer.areaFraction == areaFraction &&
      !answer.outlines.empty())
    outlines_ = answer.outlines;
  else
    outlines_.assign(1, WholeFrameOutline(size.width, size.height));
  return outlines_;
}

}  // namespace mvcam
