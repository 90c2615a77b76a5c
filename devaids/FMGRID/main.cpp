// FMGRID: prints blank layout sheets for printed forms.
#include "devaids/FMGRID/fmgrid.h"

int main(int argc, char** argv) { return mc::START_UP(argc, argv, fmgrid::values(), fmgrid::body); }
