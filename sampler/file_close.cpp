// The recorder's checked close, used for the window files and the port file.
#include "file_close.h"

bool closeChecked(std::FILE* file) {
    const bool writeFailed = std::ferror(file) != 0;
    const bool closeFailed = std::fclose(file) != 0;
    return !writeFailed && !closeFailed;
}
