// KITEST: the check program of the common library.
#include "devaids/KITEST/kitest.h"

int main(int argc, char** argv) { return mc::START_UP(argc, argv, kitest::values(), kitest::body); }
