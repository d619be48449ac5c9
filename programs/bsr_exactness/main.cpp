#include "exactness_main.h"

int main(int argc, char** argv) { return exactness_main(argc, argv); }
