/* The floor of reading a book, as a whole process: read the file once into memory and descramble
   it once (each byte's key is its position within its half, mod 256), then print one byte of the
   result so that nothing is optimised away. No zero-fill and no extra copy: whatever does more
   than this is measured against it.
     read-floor FILE */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: read-floor FILE\n");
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
    size_t h = n / 2;
    uint8_t key = 1;
    for (size_t i = 0; i < h; ++i, ++key) {
        b[i] ^= key;
    }
    key = 1;
    for (size_t i = h; i < 2 * h; ++i, ++key) {
        b[i] ^= key;
    }
    printf("%u\n", n ? b[n / 3] : 0u);
    return 0;
}
