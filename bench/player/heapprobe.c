// Loaded into a daemon under measure (LD_PRELOAD): every two seconds writes the
// allocator's own account, summed over all its arenas, as one line to the file
// TOVEL_HEAP_PROBE_FILE names:
//   <bytes in use> <bytes mapped for large blocks> <bytes held in arenas> <free in arenas>
// The thread allocates nothing, so that it does not change what it measures.
#define _GNU_SOURCE
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

static int probeFile = -1;

static void *probe(void *unused)
{
    (void)unused;
    for (;;) {
        struct mallinfo2 info = mallinfo2();
        char line[128];
        int length = snprintf(line, sizeof line, "%zu %zu %zu %zu\n", info.uordblks, info.hblkhd,
                              info.arena, info.fordblks);
        if (length > 0 && write(probeFile, line, (size_t)length) < 0)
            return NULL;
        struct timespec pause = {2, 0};
        nanosleep(&pause, NULL);
    }
}

__attribute__((constructor)) static void startProbe(void)
{
    const char *path = getenv("TOVEL_HEAP_PROBE_FILE");
    // Only the process it was meant for: children of the daemon start without it.
    unsetenv("LD_PRELOAD");
    if (!path || !*path)
        return;
    probeFile = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    pthread_t thread;
    if (probeFile >= 0 && pthread_create(&thread, NULL, probe, NULL) == 0)
        pthread_detach(thread);
}
