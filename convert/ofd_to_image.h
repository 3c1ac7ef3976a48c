// OfdtoImage's work, run by the export under the library-wide lock.
#pragma once

bool OfdToImageLocked(const char* srcOfdPath, const char* destDir, const char* imageSuffix, int dpi);
