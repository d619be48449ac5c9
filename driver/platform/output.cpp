#include "output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

bool write_output(const std::string& tool, const std::string& text) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    const bool flushed = std::fflush(stdout) == 0;
    if (written && flushed && std::ferror(stdout) == 0) return true;
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", tool.c_str(),
                 error != 0 ? std::strerror(error) : "write error");
    return false;
}
