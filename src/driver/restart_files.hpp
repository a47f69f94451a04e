// Restart files: the control blocks as labelled lines in "DATA.FLU" and an
// image of WORK in "VECTOR.FLU".  RSTWRT writes the pair, RSTRD reads it back,
// RSTCLR clears the same state.
#pragma once

#include <cstdint>
#include <string>

namespace flowfe {

class Units;
class Work;

void RSTWRT(Units& units, const std::string& title, Work& work, std::int64_t LINT,
            std::int64_t LREAL, int IU1, int IU2, int N1, int N2, std::int64_t LEN);
void RSTRD(Units& units, std::string& title, Work& work, std::int64_t LINT, std::int64_t LREAL,
           int IU1, int IU2, int N1, int N2, std::int64_t LEN);
void RSTCLR(std::string& title, Work& work, std::int64_t LINT, std::int64_t LREAL, int N1, int N2,
            std::int64_t LEN);

}  // namespace flowfe
