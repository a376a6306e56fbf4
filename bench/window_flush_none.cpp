// The window writer without its flushes, for bench/sampler.sh to weigh what
// they cost: the lines wait in the stream's buffer as they did before.
#include "window_writer.h"

void flushWindow(std::FILE*) {}
