// The window writer's flush: the stream's buffered lines handed to the
// system, where a reader of the file sees them.
#include "window_writer.h"

void flushWindow(std::FILE* window) { std::fflush(window); }
