/* The floor of a durable save, as a whole process: the book's bytes are read (not timed), then
   written to a new file beside OUT, flushed, renamed over OUT, and the folder flushed; the
   seconds of that are printed, for process-bench --inner. The least any save that cannot tear
   the book does:
     write-floor FILE OUT */
#define _POSIX_C_SOURCE 200809L
#include <fcntl.h>
#include <libgen.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: write-floor FILE OUT\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        perror(argv[1]);
        return 1;
    }
    size_t n = (size_t)st.st_size, have = 0;
    uint8_t* b = malloc(n ? n : 1);
    if (b == NULL) {
        return 1;
    }
    while (have < n) {
        ssize_t r = read(fd, b + have, n - have);
        if (r <= 0) {
            perror(argv[1]);
            return 1;
        }
        have += (size_t)r;
    }
    close(fd);
    char temp[4096];
    snprintf(temp, sizeof temp, "%s.floor.tmp", argv[2]);
    char folder[4096];
    snprintf(folder, sizeof folder, "%s", argv[2]);

    const double start = now();
    int out = open(temp, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) {
        perror(temp);
        return 1;
    }
    for (size_t done = 0; done < n;) {
        ssize_t w = write(out, b + done, n - done);
        if (w <= 0) {
            perror(temp);
            return 1;
        }
        done += (size_t)w;
    }
    if (fsync(out) != 0 || close(out) != 0 || rename(temp, argv[2]) != 0) {
        perror(argv[2]);
        return 1;
    }
    int dir = open(dirname(folder), O_RDONLY | O_DIRECTORY);
    if (dir < 0 || fsync(dir) != 0) {
        perror("folder");
        return 1;
    }
    close(dir);
    printf("%.9f\n", now() - start);
    return 0;
}
