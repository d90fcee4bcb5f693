#include "driver/self_test.h"

#include "cipher/aes_cipher.h"
#include "config/configuration.h"
#include "driver/known_answer.h"
#include "driver/round_trip.h"
#include "driver/standard_output.h"
#include "wipe/secure_wipe.h"

#include <iostream>
#include <new>
#include <string>
#include <utility>

namespace {

const char kFileName[] = "configuration.xml";

// Key derivation, round trip and known-answer checks under `passPhrase`.
// An exception from any of them is a failed step like any other: one line
// and the verdict NG.
void runSteps(const std::string& passPhrase, AesKey& key, bool& testOk) {
  try {
    StatusCode status = STATUS_OK;
    if (!createAesKey(passPhrase, key, status)) {
      std::cerr << "[ERROR] createAesKey() is fail." << std::endl;
      testOk = false;
      return;
    }
    runRoundTrip(key, status, testOk);
    // After a failed round trip the verdict is already NG and its lines
    // say why; the checks would only add lines.
    if (testOk) {
      runKnownAnswerChecks(status, testOk);
    }
  } catch (const std::bad_alloc&) {
    std::cerr << "[ERROR] Out of memory." << std::endl;
    testOk = false;
  } catch (...) {
    std::cerr << "[ERROR] Unexpected exception." << std::endl;
    testOk = false;
  }
}

}  // namespace

int runSelfTest() {
  // Asked first: a file opened later could take descriptor 1.
  const bool reportWanted = standardOutputPresent();
  bool testOk = true;
  std::string passPhrase;
  AesKey key{};
  std::string inputLine;

  boost::optional<std::string> configured;
  bool opened = true;
  try {
    configured = loadPassPhrase(kFileName);
  } catch (...) {
    // Missing, unreadable and malformed files, and a file the memory at
    // hand cannot hold, look alike to the operator.
    std::cerr << "[ERROR] Cannnot open file \"" << kFileName << "\""
              << "." << std::endl;
    testOk = false;
    opened = false;
  }

  if (opened && !configured) {
    std::cerr << "[ERROR] \"Documents.DataFormat.Encryption.<xmlattr>.PassFraise\" is nothing."
              << std::endl;
    testOk = false;
  } else if (opened) {
    // Moved, not copied: one copy of the secret fewer. A short one stays
    // in the moved-from string's own buffer, so that is wiped too.
    passPhrase = std::move(*configured);
    secureWipe(*configured);
    std::cout << "Pass fraise : \"" << passPhrase << "\"" << std::endl << std::endl;
    runSteps(passPhrase, key, testOk);
  }

  std::cout << "[Result] " << (testOk ? "OK" : "!!! NG !!!") << std::endl;

  // No flush here: reading std::cin flushes std::cout, which it is tied to.
  std::cout << "HIT [enter] KEY !! ";
  std::getline(std::cin, inputLine);

  // A report that was asked for and not written in full is a failed run:
  // the operator who redirected it to a file has nothing to read.
  const bool reportLost = reportWanted && !std::cout.flush();
  if (reportLost) {
    std::cerr << "[ERROR] The report could not be written to standard output." << std::endl;
  }

  secureWipe(key.data(), key.size());
  secureWipe(passPhrase);
  return testOk && !reportLost ? 0 : 1;
}
