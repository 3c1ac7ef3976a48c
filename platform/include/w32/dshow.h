// The capture layer in the shape of DirectShow: the system device
// enumerator, filter graphs and the capture graph builder, capture
// filters with stream configuration, image and camera controls and a still
// pin, the sample grabber and the null renderer, graph control and events,
// and for recording the push-source base classes, the infinite pin tee and
// the ASF writer with its Windows Media profile.
//
// Devices come from two backends: the host's V4L2 video devices and the
// virtual cameras described in the file named by W32_VIRTUAL_CAMERAS (see
// platform/capture/virtual/README.md). W32_CAPTURE_BACKENDS chooses them
// ("v4l2,virtual" by default; "virtual" alone for tests).
#pragma once

#include <w32/capture/asf_writer.h>
#include <w32/capture/camera_controls.h>
#include <w32/capture/capture_errors.h>
#include <w32/capture/capture_guids.h>
#include <w32/capture/device_enum.h>
#include <w32/capture/filter.h>
#include <w32/capture/graph.h>
#include <w32/capture/media_type.h>
#include <w32/capture/property_pages.h>
#include <w32/capture/sample_grabber.h>
#include <w32/capture/source_filter.h>
#include <w32/capture/stream_config.h>
#include <w32/capture/video_info.h>
