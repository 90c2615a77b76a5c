// SCGRID: prints screen-design sheets.
#include "devaids/SCGRID/scgrid.h"

int main(int argc, char** argv) { return mc::START_UP(argc, argv, scgrid::values(), scgrid::body); }
