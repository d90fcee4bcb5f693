// A stand-in for secureWipe (wipe/secure_wipe.h) that is linked in place
// of the real one: it notes what each call is about to clear, then clears
// it the same way, so tests can see which secrets were wiped.
#pragma once

#include <string>
#include <vector>

namespace test_support::wipe_record {

void reset();

// The bytes that each wipe cleared, as they were just before, in order.
const std::vector<std::string>& wiped();

}  // namespace test_support::wipe_record
