/* The floor of a durable save, as a whole process: the book's bytes are read (not timed), then
   written to a new file beside OUT, flushed, renamed over OUT, and the folder flushed; the
   seconds of that are printed, for process-bench --inner. The least any save that cannot tear
   the book does:
     write-floor FILE OUT
   With --scratch it does the file work of the editor's save as well, in the same lean way: the
   book's bytes are read and descrambled (not timed, the save's input); then the score half, the
   move half and the whole plain book go to "Openin.dec", "Openin.de2" and "Opening.dec" beside
   OUT (0600, simply written), the plain book is scrambled in place (the XOR run against a table
   the compiler turns into vector instructions), written to a new file, flushed and renamed over
   OUT, the folder flushed, and the three scratch files removed:
     write-floor --scratch FILE OUT */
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

/* b[j] ^= key[j] for count bytes; restrict lets the compiler use vector instructions (without
   it the bytes might be the table's, and the loop runs a byte at a time, 15 times slower). */
static void xorblock(uint8_t* restrict b, const uint8_t* restrict key, size_t count) {
    for (size_t j = 0; j < count; ++j) {
        b[j] ^= key[j];
    }
}

/* b[i] ^= (first + i) mod 256, in blocks of 256 against a doubled 0..255 table. */
static void xorrun(uint8_t* b, size_t count, unsigned first) {
    static uint8_t table[512];
    for (size_t i = 0; i < 512; ++i) {
        table[i] = (uint8_t)i;
    }
    const uint8_t* key = table + (first & 255);
    size_t i = 0;
    for (; i + 256 <= count; i += 256) {
        xorblock(b + i, key, 256);
    }
    xorblock(b + i, key, count - i);
}

/* The book's scrambling, its own inverse: each byte's key is its position within its half. */
static void scramble(uint8_t* b, size_t n) {
    const size_t h = n / 2;
    if (h > 0) {
        xorrun(b, h - 1, 1);
        b[h - 1] ^= (uint8_t)(h % 256);
        xorrun(b + h, h - 1, 1);
        b[n - 1] ^= (uint8_t)(h % 256);
    }
}

/* Writes all n bytes of b to a new file at name; with durable, flushed too. */
static int put(const char* name, const uint8_t* b, size_t n, int durable) {
    int out = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0) {
        perror(name);
        return 1;
    }
    for (size_t done = 0; done < n;) {
        ssize_t w = write(out, b + done, n - done);
        if (w <= 0) {
            perror(name);
            return 1;
        }
        done += (size_t)w;
    }
    if ((durable && fsync(out) != 0) || close(out) != 0) {
        perror(name);
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    const int scratch = argc == 4 && strcmp(argv[1], "--scratch") == 0;
    if (argc != 3 + scratch) {
        fprintf(stderr, "usage: write-floor [--scratch] FILE OUT\n");
        return 2;
    }
    const char* file = argv[1 + scratch];
    const char* target = argv[2 + scratch];
    int fd = open(file, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        perror(file);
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
            perror(file);
            return 1;
        }
        have += (size_t)r;
    }
    close(fd);
    char temp[4096];
    snprintf(temp, sizeof temp, "%s.floor.tmp", target);
    char folder[4096];
    snprintf(folder, sizeof folder, "%s", target);
    const char* dir = dirname(folder);
    char scratchname[3][4096];
    const char* names[3] = {"Openin.dec", "Openin.de2", "Opening.dec"};
    for (int i = 0; i < 3; ++i) {
        snprintf(scratchname[i], sizeof scratchname[i], "%s/%s", dir, names[i]);
    }
    if (scratch) {
        scramble(b, n);
    }

    const double start = now();
    if (scratch) {
        const size_t t = n >= 2 ? (n - 2) / 2 : 0;
        if (put(scratchname[0], b, t, 0) != 0 || put(scratchname[1], b + t + 1, t, 0) != 0 ||
            put(scratchname[2], b, n, 0) != 0) {
            return 1;
        }
        scramble(b, n);
    }
    if (put(temp, b, n, 1) != 0 || rename(temp, target) != 0) {
        perror(target);
        return 1;
    }
    int d = open(dir, O_RDONLY | O_DIRECTORY);
    if (d < 0 || fsync(d) != 0) {
        perror("folder");
        return 1;
    }
    close(d);
    for (int i = 0; scratch && i < 3; ++i) {
        if (unlink(scratchname[i]) != 0) {
            perror(scratchname[i]);
            return 1;
        }
    }
    printf("%.9f\n", now() - start);
    return 0;
}
