#include "driver/self_test.h"

int main() { return runSelfTest(); }
