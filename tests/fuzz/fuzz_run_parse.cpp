// tests/fuzz/fuzz_run_parse.cpp — any bytes as a run file: refused, or read into a run that writes back as text
// which reads again into the same text.
#include <string>

#include "fuzz_common.h"
#include "game/run.h"

static std::string text_of(const RUN *r) {
    char *buf = nullptr;
    size_t n = 0;
    FILE *f = open_memstream(&buf, &n);
    if (f == nullptr) abort();
    if (run_write(r, f) != 0) abort();
    fclose(f);
    std::string s(buf, n);
    free(buf);
    return s;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    char why[256];
    RUN *r = run_parse((const char *)data, size, why, sizeof why);
    if (r == nullptr) {
        if (why[0] == '\0') abort();  // every refusal says why
        return 0;
    }
    std::string once = text_of(r);
    run_destroy(r);
    RUN *again = run_parse(once.data(), once.size(), why, sizeof why);
    if (again == nullptr) abort();
    if (text_of(again) != once) abort();
    run_destroy(again);
    return 0;
}
