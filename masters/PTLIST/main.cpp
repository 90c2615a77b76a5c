// PTLIST, the partner list program.
#include "masters/PTLIST/ptlist.h"

int main(int argc, char** argv) { return mc::START_UP(argc, argv, ptlist::values(), ptlist::body); }
