/*
 * Default answers for a source without a current frame: false, or an empty picture.
 */
#include "capture/framesource/grab_data.h"

bool IGrabData::PushFrame(mvcam::CBGR24Data*) { return false; }
cv::Mat IGrabData::GetCurrentFrame() { return cv::Mat(); }
bool IGrabData::Reserved2(int32_t, int32_t, int32_t, int32_t) { return false; }
bool IGrabData::Reserved3(int32_t, int32_t, int32_t, int32_t) { return false; }
