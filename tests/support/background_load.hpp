// For a test that loads every core for a while (many logins at once): it
// and every process it starts from here on run at nice 10, so that a test
// beside it that times the program against the tune as heard measures the
// program, not this load. Linux keeps a nice value per thread; the
// children of this one inherit it.
#pragma once

#include <sys/resource.h>

namespace tvg::test {

inline void run_as_background_load() { (void)setpriority(PRIO_PROCESS, 0, 10); }

}  // namespace tvg::test
