// The access text the streamer source connects with: five lower-case
// letters that the installation gives, never a value in the code. It is
// read from the environment variable MVCAM_STREAMER_ACCESS at each
// connect; without it the text is empty and a streamer that wants one
// refuses the connection.
#pragma once

#include <string>

namespace mvcam {
namespace streamer {

std::string StreamerAccessText();

}  // namespace streamer
}  // namespace mvcam
