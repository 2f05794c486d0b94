// What the process has used: the calling thread's own CPU time and the peak
// resident memory, for the figures the run tools print.
#include <sys/resource.h>
#include <time.h>

#include "gs/platform_ext.h"

uint64_t GsThreadCpuNanoseconds() {
    struct timespec ts;
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts) != 0) return 0;
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
}

uint64_t GsPeakResidentBytes() {
    struct rusage usage;
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024u;  // kilobytes on Linux
}
