// Temporary skyline sizing for the input stage until the solver's own lands.
#pragma once
#include <cstdint>
namespace flowfe {
void MAXATE(std::int32_t* MAXA, std::int32_t* MHT, const std::int32_t* ID, const std::int32_t* NEL,
            int NE, int NNODE, int NEQ, int& NWK, int NDOF, int NELSTR);
void MAXASY(std::int32_t* MAXA, std::int32_t* MHT, const std::int32_t* ID, const std::int32_t* NEL,
            int NE, int NNODE, int NEQ, int& NWK, int NDOF);
}  // namespace flowfe
