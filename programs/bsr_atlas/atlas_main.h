// bsr_atlas: the answer at a glance. Checks every bit scan this processor
// runs over all 2^32 inputs, times each, and names, for each
// instruction-set level, the exact method to use; or draws the same from
// saved records (--from).
#ifndef BSR_ATLAS_ATLAS_MAIN_H
#define BSR_ATLAS_ATLAS_MAIN_H

// The whole tool: what main does, and what the tests' builds of the tool
// with a user's methods call.
int atlas_main(int argc, char** argv);

#endif
