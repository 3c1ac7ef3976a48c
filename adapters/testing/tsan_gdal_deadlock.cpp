// Under ThreadSanitizer: GDAL, which OpenCV's image codecs load, takes its
// own two locks in either order; that is GDAL's affair, not ours.
#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_suppressions() { return "deadlock:libgdal.so\n"; }
#endif
