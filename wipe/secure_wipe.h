// Clearing secrets in a way the optimiser may not drop as a dead store.
#pragma once

#include <cstddef>
#include <string>

void secureWipe(void* data, std::size_t size);

// Wipes the whole allocation of `text`, not only its current length, and
// leaves it empty.
void secureWipe(std::string& text);
