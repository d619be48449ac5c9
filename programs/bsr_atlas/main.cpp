#include "atlas_main.h"

int main(int argc, char** argv) { return atlas_main(argc, argv); }
