// bsr_exactness: which inputs each bit scan gets right, proved over all
// 2^32 of them by running each row's own step on every one.
#ifndef BSR_EXACTNESS_EXACTNESS_MAIN_H
#define BSR_EXACTNESS_EXACTNESS_MAIN_H

// The whole tool: what main does, and what the tests' builds of the tool
// with a user's methods call.
int exactness_main(int argc, char** argv);

#endif
