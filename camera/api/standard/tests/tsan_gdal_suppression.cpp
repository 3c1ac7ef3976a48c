// Under ThreadSanitizer: GDAL (loaded with OpenCV's image codecs) takes two
// of its own locks in both orders while it registers its drivers on the
// first picture a test writes; that is GDAL's affair, not this library's.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() { return "deadlock:libgdal.so\n"; }
#endif
