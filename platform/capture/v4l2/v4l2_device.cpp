/*
 * Drives one V4L2 node from opening to streaming. Open checks the node and reads its formats once
 * into caps_; the control calls then work on the same descriptor, with or without a stream. Start
 * negotiates the format, maps and queues the buffers, and launches a thread that runs StreamLoop,
 * which passes frames to the sink until Stop wakes and joins it. That thread reads buffers_,
 * interval_ and wake_ without a lock, so they are set before it starts and torn down only after
 * the join. A joinable thread_ is what marks the device as streaming.
 */
#include "capture/v4l2/v4l2_device.h"

#include "capture/debug.h"
#include "capture/v4l2/v4l2_controls.h"
#include "capture/v4l2/v4l2_formats.h"

#include <w32/capture/capture_errors.h>
#include <w32/error.h>

#include <linux/videodev2.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace w32 {
namespace capture {
namespace v4l2 {
namespace {

// Repeats a call that a signal interrupted, so callers see only real failures, with errno still
// set by the last try.
int Ioctl(int fd, unsigned long request, void* arg) {
  int rc;
  do {
    rc = ioctl(fd, request, arg);
  } while (rc < 0 && errno == EINTR);
  return rc;
}

constexpr int kBufferCount = 4;

}  // namespace

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) close(fd_);
}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without the self check, assigning an object to itself would close the descriptor it is meant
  // to keep.
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

HRESULT HresultFromErrno(int err) {
  DWORD code = Win32ErrorFromErrno(err);
  // HRESULT_FROM_WIN32(0) is S_OK, so an errno without a code would turn a failure into success;
  // E_FAIL prevents that.
  return code == 0 ? E_FAIL : HRESULT_FROM_WIN32(code);
}

std::unique_ptr<V4l2Device> V4l2Device::Open(const std::string& devnode, HRESULT* result) {
  // Non-blocking mode lets the streaming thread get EAGAIN from a dequeue when no frame is ready,
  // so it returns to its poll where Stop can reach it.
  UniqueFd fd(open(devnode.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    *result = HresultFromErrno(errno);
    return nullptr;
  }
  v4l2_capability cap{};
  if (Ioctl(fd.get(), VIDIOC_QUERYCAP, &cap) < 0) {
    *result = HresultFromErrno(errno);
    return nullptr;
  }
  // One driver can serve several nodes. device_caps describes this node alone, while capabilities
  // covers the whole device, so the former is used when the driver supplies it.
  uint32_t caps = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) {
    *result = VFW_E_NO_CAPTURE_HARDWARE;
    return nullptr;
  }
  // From here the device owns the descriptor, so a later null return closes it as well.
  std::unique_ptr<V4l2Device> device(new V4l2Device(std::move(fd)));
  device->ReadCaps();
  if (device->caps_.empty()) {
    *result = VFW_E_NO_TYPES;
    return nullptr;
  }
  *result = S_OK;
  return device;
}

// Destroying a joinable std::thread ends the process, so the stream must be stopped before the
// members go. Without a stream this does nothing.
V4l2Device::~V4l2Device() { Stop(); }

// Asks for formats, then sizes per format, then intervals per size, each by a rising index until
// the driver refuses it. A refusal is taken as the end of that list, so a driver that lists no
// intervals leaves the size with an empty list, for which CapForSize picks a default.
void V4l2Device::ReadCaps() {
  std::vector<FormatOption> formats;
  for (uint32_t i = 0;; ++i) {
    v4l2_fmtdesc desc{};
    desc.index = i;
    desc.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(fd_.get(), VIDIOC_ENUM_FMT, &desc) < 0) break;
    GUID subtype;
    if (!SubtypeForPixelFormat(desc.pixelformat, &subtype)) continue;
    FormatOption format;
    format.pixelFormat = desc.pixelformat;
    for (uint32_t j = 0;; ++j) {
      v4l2_frmsizeenum size{};
      size.index = j;
      size.pixel_format = desc.pixelformat;
      if (Ioctl(fd_.get(), VIDIOC_ENUM_FRAMESIZES, &size) < 0) break;
      std::vector<std::pair<uint32_t, uint32_t>> dims;
      if (size.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
        dims.emplace_back(size.discrete.width, size.discrete.height);
      } else {
        // A range: its smallest and largest sizes stand for it.
        dims.emplace_back(size.stepwise.min_width, size.stepwise.min_height);
        dims.emplace_back(size.stepwise.max_width, size.stepwise.max_height);
      }
      for (auto [w, h] : dims) {
        FrameSizeOption option;
        option.width = w;
        option.height = h;
        for (uint32_t k = 0;; ++k) {
          v4l2_frmivalenum ival{};
          ival.index = k;
          ival.pixel_format = desc.pixelformat;
          ival.width = w;
          ival.height = h;
          if (Ioctl(fd_.get(), VIDIOC_ENUM_FRAMEINTERVALS, &ival) < 0) break;
          if (ival.type == V4L2_FRMIVAL_TYPE_DISCRETE) {
            option.intervals.push_back({ival.discrete.numerator, ival.discrete.denominator});
          } else {
            option.intervals.push_back({ival.stepwise.min.numerator, ival.stepwise.min.denominator});
            option.intervals.push_back({ival.stepwise.max.numerator, ival.stepwise.max.denominator});
            // A stepwise or continuous range is described completely by its first entry, so there
            // is no further index to ask for.
            break;
          }
        }
        format.sizes.push_back(option);
      }
      if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
    }
    formats.push_back(std::move(format));
  }
  caps_ = CapsForFormats(formats);
}

HRESULT V4l2Device::GetRange(ControlParams* params) const {
  ControlMapping mapping;
  if (!MapControl(params->set, params->property, &mapping)) return E_PROP_ID_UNSUPPORTED;
  v4l2_queryctrl query{};
  query.id = mapping.id;
  // A disabled control can still answer the query, so the flag is checked as well as the result.
  if (Ioctl(fd_.get(), VIDIOC_QUERYCTRL, &query) < 0 || (query.flags & V4L2_CTRL_FLAG_DISABLED))
    return E_PROP_ID_UNSUPPORTED;
  bool hasAuto = false;
  if (mapping.autoId) {
    v4l2_queryctrl autoQuery{};
    autoQuery.id = mapping.autoId;
    // Failure to find the automatic control is no error; the control is then reported as manual
    // only.
    hasAuto = Ioctl(fd_.get(), VIDIOC_QUERYCTRL, &autoQuery) == 0 &&
              !(autoQuery.flags & V4L2_CTRL_FLAG_DISABLED);
  }
  params->range = MapRange(mapping, query.minimum, query.maximum, query.step,
                           query.default_value, hasAuto);
  return S_OK;
}

HRESULT V4l2Device::GetControl(ControlParams* params) const {
  ControlMapping mapping;
  if (!MapControl(params->set, params->property, &mapping)) return E_PROP_ID_UNSUPPORTED;
  v4l2_control control{};
  control.id = mapping.id;
  if (Ioctl(fd_.get(), VIDIOC_G_CTRL, &control) < 0) return HresultFromErrno(errno);
  params->value = ToControlValue(mapping, control.value);
  params->flags = 2;
  if (mapping.autoId) {
    v4l2_control autoControl{};
    autoControl.id = mapping.autoId;
    // Only the manual value counts as manual. The exposure menu has several automatic modes, and
    // each of them is reported as automatic, not just the one SetControl chooses.
    if (Ioctl(fd_.get(), VIDIOC_G_CTRL, &autoControl) == 0 && autoControl.value != mapping.autoOff)
      params->flags = 1;
  }
  return S_OK;
}

HRESULT V4l2Device::SetControl(const ControlParams& params) {
  ControlMapping mapping;
  if (!MapControl(params.set, params.property, &mapping)) return E_PROP_ID_UNSUPPORTED;
  // GetRange writes into its argument, so it works on a copy. Its result shows whether the control
  // exists, whether it has an automatic mode and which values are allowed.
  ControlParams range = params;
  HRESULT hr = GetRange(&range);
  if (FAILED(hr)) return hr;
  v4l2_control control{};
  if (params.flags == 1) {
    if (!(range.range.caps & 1)) return E_INVALIDARG;
    control.id = mapping.autoId;
    control.value = mapping.autoOn;
    return Ioctl(fd_.get(), VIDIOC_S_CTRL, &control) < 0 ? HresultFromErrno(errno) : S_OK;
  }
  if (params.flags != 2) return E_INVALIDARG;
  if (params.value < range.range.min || params.value > range.range.max) return E_INVALIDARG;
  // Automatic mode goes off before the value is written, since a driver may refuse or override a
  // manual value while it is on. If the value then fails, the control stays in manual mode.
  if (range.range.caps & 1) {
    control.id = mapping.autoId;
    control.value = mapping.autoOff;
    if (Ioctl(fd_.get(), VIDIOC_S_CTRL, &control) < 0) return HresultFromErrno(errno);
  }
  // The range above is in the caller's scale, log2 seconds for exposure, but the clamp needs the
  // device's own units, so the raw limits are read again.
  v4l2_queryctrl query{};
  query.id = mapping.id;
  if (Ioctl(fd_.get(), VIDIOC_QUERYCTRL, &query) < 0) return HresultFromErrno(errno);
  control.id = mapping.id;
  control.value = ToV4l2Value(mapping, params.value, query.minimum, query.maximum);
  return Ioctl(fd_.get(), VIDIOC_S_CTRL, &control) < 0 ? HresultFromErrno(errno) : S_OK;
}

// The steps have a fixed order: format, frame rate, buffers, stream on, thread. A driver refuses a
// format change once buffers are allocated. Each failure after the allocation releases the
// buffers, so Start can be tried again.
HRESULT V4l2Device::Start(const StreamFormat& format, StreamSink* sink) {
  if (thread_.joinable()) return VFW_E_WRONG_STATE;
  uint32_t pixelFormat = PixelFormatForSubtype(format.cap.subtype);
  if (!pixelFormat) return VFW_E_INVALIDMEDIATYPE;
  v4l2_format fmt{};
  fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  fmt.fmt.pix.width = static_cast<uint32_t>(format.cap.width);
  fmt.fmt.pix.height = static_cast<uint32_t>(format.cap.height);
  fmt.fmt.pix.pixelformat = pixelFormat;
  fmt.fmt.pix.field = V4L2_FIELD_ANY;
  if (Ioctl(fd_.get(), VIDIOC_S_FMT, &fmt) < 0) return HresultFromErrno(errno);
  // VIDIOC_S_FMT may succeed with a different size or format put in place of the one asked for.
  // The sink expects the agreed frame layout, so a change counts as failure.
  if (fmt.fmt.pix.pixelformat != pixelFormat ||
      static_cast<LONG>(fmt.fmt.pix.width) != format.cap.width ||
      static_cast<LONG>(fmt.fmt.pix.height) != format.cap.height) {
    WARN("driver changed the format to %ux%u", fmt.fmt.pix.width, fmt.fmt.pix.height);
    return VFW_E_INVALIDMEDIATYPE;
  }
  if (format.interval > 0) {
    v4l2_streamparm parm{};
    parm.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    Fraction f = FractionFromInterval(format.interval);
    parm.parm.capture.timeperframe.numerator = f.numerator;
    parm.parm.capture.timeperframe.denominator = f.denominator;
    // A refused frame rate is not fatal: the stream runs at the driver's own rate.
    if (Ioctl(fd_.get(), VIDIOC_S_PARM, &parm) < 0) WARN("frame rate not set: %d", errno);
  }
  v4l2_requestbuffers request{};
  request.count = kBufferCount;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  if (Ioctl(fd_.get(), VIDIOC_REQBUFS, &request) < 0) return HresultFromErrno(errno);
  // The driver may grant another number of buffers than asked and writes it back to request.count.
  for (uint32_t i = 0; i < request.count; ++i) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = i;
    if (Ioctl(fd_.get(), VIDIOC_QUERYBUF, &buffer) < 0) {
      // The error is taken before ReleaseBuffers, whose own system calls can overwrite errno.
      HRESULT hr = HresultFromErrno(errno);
      ReleaseBuffers();
      return hr;
    }
    void* data = mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_.get(),
                      buffer.m.offset);
    if (data == MAP_FAILED) {
      HRESULT hr = HresultFromErrno(errno);
      ReleaseBuffers();
      return hr;
    }
    // Recorded before it is queued, so that ReleaseBuffers also unmaps this one if queuing fails.
    buffers_.push_back({data, buffer.length});
    if (Ioctl(fd_.get(), VIDIOC_QBUF, &buffer) < 0) {
      HRESULT hr = HresultFromErrno(errno);
      ReleaseBuffers();
      return hr;
    }
  }
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Ioctl(fd_.get(), VIDIOC_STREAMON, &type) < 0) {
    HRESULT hr = HresultFromErrno(errno);
    ReleaseBuffers();
    return hr;
  }
  // Without a requested interval, the shortest one of the capability serves as the frame duration.
  interval_ = format.interval > 0 ? format.interval : format.cap.minInterval;
  wake_ = UniqueFd(eventfd(0, EFD_CLOEXEC));
  thread_ = std::thread(&V4l2Device::StreamLoop, this, sink);
  return S_OK;
}

void V4l2Device::StreamLoop(StreamSink* sink) {
  int64_t first = -1;
  for (;;) {
    pollfd fds[2] = {{fd_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    int rc = poll(fds, 2, 2000);
    if (rc < 0 && errno == EINTR) continue;
    // The wake descriptor is checked before the frame, so a stop request wins over frames still
    // waiting. The 2000 ms timeout only starts another wait.
    if (fds[1].revents) return;
    if (rc == 0) continue;
    if (fds[0].revents & (POLLERR | POLLHUP)) {
      sink->OnDeviceLost(true);
      break;
    }
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(fd_.get(), VIDIOC_DQBUF, &buffer) < 0) {
      if (errno == EAGAIN) continue;
      if (errno == ENODEV) {
        sink->OnDeviceLost(true);
      } else {
        sink->OnStreamError(HresultFromErrno(errno));
      }
      break;
    }
    // Converts to 100 ns units: 2 s and 500000 us give 25000000.
    int64_t stamp = static_cast<int64_t>(buffer.timestamp.tv_sec) * UNITS +
                    static_cast<int64_t>(buffer.timestamp.tv_usec) * 10;
    // Times count from the first dequeued buffer, even if that one is then dropped. With an
    // interval of 333333, a frame stamped 333333 after it runs from 333333 to 666666.
    if (first < 0) first = stamp;
    if (buffer.index < buffers_.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR) &&
        buffer.bytesused > 0) {
      // The pointer leads into the mapped buffer, which is queued again right after this call, so
      // the sink has to finish with the data before it returns.
      sink->OnFrame(static_cast<const BYTE*>(buffers_[buffer.index].data), buffer.bytesused,
                    stamp - first, stamp - first + interval_);
    }
    Ioctl(fd_.get(), VIDIOC_QBUF, &buffer);
  }
  // After a loss or an error the thread waits to be ended.
  pollfd wake = {wake_.get(), POLLIN, 0};
  // The thread stays joinable here, so Start is refused until Stop has cleaned up. The eventfd is
  // never read, so a wake written earlier still ends this wait.
  while (poll(&wake, 1, -1) < 0 && errno == EINTR) {
  }
}

// Must not be called from a sink callback, because the streaming thread would then try to join
// itself.
HRESULT V4l2Device::Stop() {
  if (!thread_.joinable()) return S_FALSE;
  uint64_t one = 1;
  if (write(wake_.get(), &one, sizeof one) < 0) WARN("wake write failed: %d", errno);
  // The join comes before the buffers are unmapped, as the thread may still be passing one to the
  // sink.
  thread_.join();
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  Ioctl(fd_.get(), VIDIOC_STREAMOFF, &type);
  ReleaseBuffers();
  wake_ = UniqueFd();
  return S_OK;
}

void V4l2Device::ReleaseBuffers() {
  // Unmapping comes first, because a driver may refuse to free buffers that are still mapped; a
  // request for 0 buffers then frees them.
  for (Buffer& b : buffers_) munmap(b.data, b.length);
  buffers_.clear();
  v4l2_requestbuffers request{};
  request.count = 0;
  request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  request.memory = V4L2_MEMORY_MMAP;
  Ioctl(fd_.get(), VIDIOC_REQBUFS, &request);
}

}  // namespace v4l2
}  // namespace capture
}  // namespace w32
