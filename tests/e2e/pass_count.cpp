// tests/e2e/pass_count.cpp — preloaded into the real game by the slow-machine tests (LD_PRELOAD): counts the passes
// of the main loop, which ends each pass with rest(0) after its frame, in an 8-byte file named by RR_PASS_COUNT,
// shared with the test so that it reads the count while the game runs. Every call goes on to the library.
#include <allegro.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace {

std::atomic<long long> *count_of_passes() {
    static std::atomic<long long> *count = [] {
        const char *path = getenv("RR_PASS_COUNT");
        if (path == nullptr) return (std::atomic<long long> *)nullptr;
        int fd = open(path, O_RDWR | O_CREAT, 0644);
        if (fd < 0 || ftruncate(fd, sizeof(long long)) != 0) return (std::atomic<long long> *)nullptr;
        void *at = mmap(nullptr, sizeof(long long), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        close(fd);
        return at == MAP_FAILED ? nullptr : (std::atomic<long long> *)at;
    }();
    return count;
}

}  // namespace

void rest(unsigned int time) {
    if (time == 0) {
        std::atomic<long long> *count = count_of_passes();
        if (count) count->fetch_add(1);
    }
    reinterpret_cast<void (*)(unsigned int)>(dlsym(RTLD_NEXT, "rest"))(time);
}
