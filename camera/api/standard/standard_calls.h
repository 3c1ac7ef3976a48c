// The functions of the standard camera interface, each taking the name it
// logs its steps under, so that the plain exports and their ...Ex twins
// share one body.
#pragma once

namespace mvcam {
namespace standard {

const char* DeviceName(const char* logName, int index);
int Size(const char* logName);
int Width(const char* logName);
int Height(const char* logName);
int SaveImage(const char* logName, const char* path);
int SetColorMode(const char* logName, int mode);
int SetRotate(const char* logName, int degrees);

}  // namespace standard
}  // namespace mvcam
