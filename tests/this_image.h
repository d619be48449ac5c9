// The code of this test process that holds the kernels, as a CodeImage,
// every hand-written row's entries and every constant named.
#ifndef BSR_LATENCY_TESTS_THIS_IMAGE_H
#define BSR_LATENCY_TESTS_THIS_IMAGE_H

#include "kernel_listing.h"

const CodeImage& this_image();

#endif
