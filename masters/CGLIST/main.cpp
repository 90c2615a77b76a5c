// CGLIST, the partner category list program.
#include "masters/CGLIST/cglist.h"

int main(int argc, char** argv) { return mc::START_UP(argc, argv, cglist::values(), cglist::body); }
