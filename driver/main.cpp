/*
 * An answered option ends the run; otherwise the self-test supplies the exit status.
 */
#include "driver/options.h"
#include "driver/self_test.h"

#include <cstdio>
#include <optional>

int main(int argc, char* argv[]) {
  const std::optional<int> answered = answerOption(argc, argv, stdout);
  return answered ? *answered : runSelfTest();
}
