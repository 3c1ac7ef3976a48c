// Under ThreadSanitizer every test program runs OpenCV's loops on the
// calling thread: OpenCV's TBB workers are not instrumented, so their
// hand-over of loop bodies would look like races that are not there. The
// setting is process-wide, so it also holds for the libraries a test
// loads.
#include <opencv2/core/utility.hpp>

namespace ck_test {
void SerialiseOpenCv() { cv::setNumThreads(0); }
}  // namespace ck_test
