#include "stdout_capture.h"

#include <unistd.h>

StdoutCapture::StdoutCapture() : file_(std::tmpfile()), saved_stdout_(-1) {
    std::fflush(stdout);
    saved_stdout_ = dup(STDOUT_FILENO);
    dup2(fileno(file_), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() {
    std::fflush(stdout);
    dup2(saved_stdout_, STDOUT_FILENO);
    close(saved_stdout_);
    std::fclose(file_);
}

std::string StdoutCapture::text() const {
    std::fflush(stdout);
    std::string out;
    char buffer[4096];
    off_t offset = 0;
    for (ssize_t n; (n = pread(fileno(file_), buffer, sizeof buffer, offset)) > 0; offset += n) {
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}
