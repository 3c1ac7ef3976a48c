// Under ThreadSanitizer OpenCV runs its loops on the calling thread: its
// TBB workers are not instrumented, so their hand-over of loop bodies
// would look like races that are not there.
#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>

#if defined(__SANITIZE_THREAD__)
namespace {
struct SerialOpenCv : ::testing::Environment {
  void SetUp() override { cv::setNumThreads(0); }
};
const ::testing::Environment* const kSerial =
    ::testing::AddGlobalTestEnvironment(new SerialOpenCv);
}  // namespace
#endif
