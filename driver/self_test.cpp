#include "driver/self_test.h"

#include "cipher/aes_cipher.h"
#include "config/configuration.h"
#include "driver/known_answer.h"
#include "driver/round_trip.h"
#include "wipe/secure_wipe.h"

#include <boost/property_tree/xml_parser.hpp>

#include <iostream>
#include <string>

int runSelfTest() {
  bool testOk = true;
  std::string passPhrase;
  const std::string fileName = "configuration.xml";
  AesKey key{};
  StatusCode status = STATUS_OK;
  std::string inputLine;

  boost::optional<std::string> configured;
  bool opened = true;
  try {
    configured = loadPassPhrase(fileName);
  } catch (const boost::property_tree::xml_parser::xml_parser_error&) {
    // Missing, unreadable and malformed files look alike to the operator.
    std::cerr << "[ERROR] Cannnot open file \"" << fileName << "\""
              << "." << std::endl;
    testOk = false;
    opened = false;
  }

  if (opened && !configured) {
    std::cerr << "[ERROR] \"Documents.DataFormat.Encryption.<xmlattr>.PassFraise\" is nothing."
              << std::endl;
    testOk = false;
  } else if (opened) {
    passPhrase = *configured;
    secureWipe(*configured);
    std::cout << "Pass fraise : \"" << passPhrase << "\"" << std::endl << std::endl;

    status = STATUS_OK;
    if (!createAesKey(passPhrase, key, status)) {
      std::cerr << "[ERROR] createAesKey() is fail." << std::endl;
      testOk = false;
    } else {
      runRoundTrip(key, status, testOk);
      // After a failed round trip the verdict is already NG and its lines
      // say why; the checks would only add lines.
      if (testOk) {
        runKnownAnswerChecks(status, testOk);
      }
    }
  }

  std::cout << "[Result] " << (testOk ? "OK" : "!!! NG !!!") << std::endl;

  // No flush here: reading std::cin flushes std::cout, which it is tied to.
  std::cout << "HIT [enter] KEY !! ";
  std::getline(std::cin, inputLine);

  secureWipe(key.data(), key.size());
  secureWipe(passPhrase);
  return testOk ? 0 : 1;
}
