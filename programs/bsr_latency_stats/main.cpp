#include "stats_main.h"

int main(int argc, char** argv) { return stats_main(argc, argv); }
