// Redirects standard output (the file descriptor, so printf is caught too)
// into a temporary file for the lifetime of the object.
#ifndef BSR_LATENCY_TESTS_STDOUT_CAPTURE_H
#define BSR_LATENCY_TESTS_STDOUT_CAPTURE_H

#include <cstdio>
#include <string>

class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Everything written so far.
    std::string text() const;

private:
    std::FILE* file_;
    int saved_stdout_;
};

#endif
