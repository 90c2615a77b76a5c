// LCLIST, the address name list program.
#include "masters/LCLIST/lclist.h"

int main(int argc, char** argv) { return mc::START_UP(argc, argv, lclist::values(), lclist::body); }
