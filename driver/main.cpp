#include "driver/options.h"
#include "driver/self_test.h"

#include <iostream>

int main(int argc, char* argv[]) {
  const std::optional<int> answered = answerOption(argc, argv, std::cout);
  return answered ? *answered : runSelfTest();
}
