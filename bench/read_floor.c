/* The floor of reading a book, as a whole process: read the file once into memory and descramble
   it once (each byte's key is its position within its half, mod 256), then print one byte of the
   result so that nothing is optimised away. No zero-fill and no extra copy: whatever does more
   than this is measured against it.
     read-floor [--lean] FILE
   The plain floor is what a C programmer writes first (malloc, read, a loop of XORs). With --lean
   it uses the memory tricks the library uses: the buffer taken from the kernel aligned to 2 MiB
   and marked for transparent huge pages (one fault per 2 MiB instead of per 4 KiB), and the XOR
   run as blocks of 256 bytes against a table, which the compiler turns into vector
   instructions (restrict: without it the loop ran a byte at a time, the floor was slower than
   the library's own read, and every ratio against it flattered what was measured). */
#define _DEFAULT_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

/* Memory of at least n bytes, aligned to 2 MiB and marked for huge pages. */
static uint8_t* lean(size_t n) {
    const size_t huge = (size_t)2 << 20;
    size_t size = (n + huge - 1) / huge * huge;
    uint8_t* m =
        mmap(NULL, size + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (m == MAP_FAILED) {
        return NULL;
    }
    uint8_t* aligned = (uint8_t*)(((uintptr_t)m + huge - 1) & ~(uintptr_t)(huge - 1));
    madvise(aligned, size, MADV_HUGEPAGE);
    return aligned;
}

/* b[j] ^= key[j] for count bytes; restrict tells the compiler the bytes are not the table's, so
   it may use vector instructions (as write-floor's does). */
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

int main(int argc, char** argv) {
    const int tricks = argc == 3 && strcmp(argv[1], "--lean") == 0;
    if (argc != 2 + tricks) {
        fprintf(stderr, "usage: read-floor [--lean] FILE\n");
        return 2;
    }
    const char* file = argv[1 + tricks];
    int fd = open(file, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        perror(file);
        return 1;
    }
    size_t n = (size_t)st.st_size, have = 0;
    uint8_t* b = tricks ? lean(n ? n : 1) : malloc(n ? n : 1);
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
    size_t h = n / 2;
    if (tricks) {
        xorrun(b, h, 1);
        xorrun(b + h, h, 1);
    } else {
        uint8_t key = 1;
        for (size_t i = 0; i < h; ++i, ++key) {
            b[i] ^= key;
        }
        key = 1;
        for (size_t i = h; i < 2 * h; ++i, ++key) {
            b[i] ^= key;
        }
    }
    printf("%u\n", n ? b[n / 3] : 0u);
    return 0;
}
